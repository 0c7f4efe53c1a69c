// The report's pictures: one file for each distinct drawing, a new one for a
// single pixel's change, and past the limit only those a reader must see.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OutputFolder.h"
#include "Painter.h"
#include "Pictures.h"
#include "TestDrawings.h"
#include "TestFolder.h"
#include "TestTexts.h"

namespace fs = std::filesystem;

namespace {

// A 16 x 16 canvas with one pixel of the given red.
sim::Drawing onePixel(int red) {
    sim::Drawing drawing({16, 16});
    drawing.box({3, 4}, {1, 1}, {static_cast<std::uint8_t>(red), 0, 0, 255});
    return drawing;
}

std::size_t filesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

// Members are built in this order and destroyed in reverse: folder takes report's path, and
// pictures is given folder and painter, so it comes last.
class PicturesTest : public ::testing::Test {
protected:
    TestFolder report;
    host::OutputFolder folder{report.path().string()};
    host::Painter painter;
    host::Pictures pictures{folder, painter};
};

TEST_F(PicturesTest, IdenticalFramesShareOneFile) {
    // After the drawing come the frame's line, the line it is shown at, and whether a reader must
    // see it even past the limit.
    const host::Pictures::Picture* first = pictures.show(onePixel(200), 2, 2, false);
    const host::Pictures::Picture* again = pictures.show(onePixel(200), 5, 5, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->line, 2);
    EXPECT_EQ(pictures.written(), 1u);
    EXPECT_EQ(filesIn(report / "frames"), 2u);  // the picture and its small copy
    EXPECT_TRUE(fs::is_regular_file(report / "frames/line-2.png"));
    EXPECT_TRUE(fs::is_regular_file(report / "frames/line-2-small.png"));
}

TEST_F(PicturesTest, AChangedPixelGivesANewFile) {
    // Each image is an object of its own, so painting the second drawing with the same painter
    // leaves the first as it was.
    const sim::Image before = painter.picture(onePixel(200));
    const sim::Image after = painter.picture(onePixel(201));
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.rgb.size(); ++i) changed += before.rgb[i] != after.rgb[i];
    // Only the red byte of one pixel may differ, of 16 x 16 x 3 = 768. Without this check, the new
    // file below would not prove that a single pixel is enough.
    ASSERT_EQ(changed, 1u);

    pictures.show(onePixel(200), 2, 2, false);
    const host::Pictures::Picture* other = pictures.show(onePixel(201), 3, 3, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->line, 3);
    EXPECT_EQ(pictures.written(), 2u);
    EXPECT_NE(readFile(report / "frames/line-2.png"), readFile(report / "frames/line-3.png"));
}

TEST_F(PicturesTest, PastTheLimitOnlyPicturesAReaderMustSeeAreWritten) {
    const int limit = static_cast<int>(host::Pictures::limit);
    // Fills the limit exactly, which needs a different drawing for each number; a repeat would
    // share a file and leave room.
    for (int line = 1; line <= limit; ++line) {
        ASSERT_NE(pictures.show(numberedDrawing(line), line, line, false), nullptr) << line;
    }
    // Those shown before still are; a new one is left out, unless needed.
    EXPECT_NE(pictures.show(numberedDrawing(7), limit + 1, limit + 1, false), nullptr);
    EXPECT_EQ(pictures.show(numberedDrawing(limit + 2), limit + 2, limit + 2, false), nullptr);
    EXPECT_EQ(pictures.leftOut(), 1);
    // New as well, but marked as needed, so it is written past the limit. It was drawn at limit +
    // 3 and is shown one line later, and shownAt keeps the later line.
    const host::Pictures::Picture* needed =
        pictures.show(numberedDrawing(limit + 3), limit + 3, limit + 4, true);
    ASSERT_NE(needed, nullptr);
    EXPECT_EQ(needed->shownAt, limit + 4);
    EXPECT_EQ(pictures.written(), host::Pictures::limit + 1);
    EXPECT_EQ(filesIn(report / "frames"), 2 * (host::Pictures::limit + 1));
    EXPECT_FALSE(fs::exists(report / ("frames/line-" + std::to_string(limit + 2) + ".png")));
}

}  // namespace
