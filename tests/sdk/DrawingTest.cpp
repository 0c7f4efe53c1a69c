// A frame's drawing: the same marks paint the same pixels they would have
// painted as drawn, and bytes that are no drawing are refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Drawing.h"

namespace {

constexpr sim::Rgba red{200, 30, 30, 200};
constexpr sim::Rgba white{255, 255, 255, 255};

// The text stands between two boxes so that a reader carrying fields from one mark to the next
// shows up. The last box spans -5 to 95 across and 40 to 140 down, past three edges of the 64x48
// canvas. Tests below rely on these exact values and on this order.
sim::Drawing sample() {
    sim::Drawing drawing({64, 48});
    drawing.box({10, 8}, {30, 20}, red);
    drawing.text({12, 10}, "1:05", 1.5f, 2.0f, white);
    drawing.box({-5, 40}, {100, 100}, white);  // clipped
    return drawing;
}

// Both images start from equal backdrops, and the direct calls repeat the marks of sample() in the
// same order; a change to one must be made in the other.
TEST(Drawing, PaintsWhatTheMarksWouldHavePaintedAsDrawn) {
    sim::Image painted = sim::makeBackdrop(64, 48);
    sample().paintOnto(painted);
    sim::Image drawn = sim::makeBackdrop(64, 48);
    sim::fillBox(drawn, {10, 8}, {30, 20}, red);
    sim::drawText(drawn, {12, 10}, "1:05", 1.5f, 2.0f, white);
    sim::fillBox(drawn, {-5, 40}, {100, 100}, white);
    EXPECT_EQ(painted.rgb, drawn.rgb);
    // Guards against both ways painting nothing, which would also make the images equal.
    EXPECT_NE(painted.rgb, sim::makeBackdrop(64, 48).rgb);
}

TEST(Drawing, ReadsBackWhatItWrote) {
    const sim::Drawing drawing = sample();
    const std::optional<sim::Drawing> read = sim::Drawing::read(drawing.bytes());
    ASSERT_TRUE(read.has_value());
    // Comparing bytes covers every mark at once, as the type's own fields are not compared here.
    EXPECT_EQ(read->bytes(), drawing.bytes());
    EXPECT_EQ(read->canvasSize().X, 64);
    EXPECT_EQ(read->canvasSize().Y, 48);
}

TEST(Drawing, TellsItsMarksAsDrawn) {
    const sim::Drawing drawing = sample();
    const std::vector<sim::DrawnMark> marks = drawing.marks();
    // An assertion, because the lines below index three marks.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].kind, sim::DrawnMark::Kind::Box);
    EXPECT_EQ(marks[0].position.X, 10);
    EXPECT_EQ(marks[0].size.Y, 20);
    EXPECT_EQ(marks[0].color.r, 200);
    EXPECT_EQ(marks[0].text, "");
    EXPECT_EQ(marks[1].kind, sim::DrawnMark::Kind::Text);
    EXPECT_EQ(marks[1].text, "1:05");
    EXPECT_EQ(marks[1].position.Y, 10);
    EXPECT_EQ(marks[1].color.a, 255);
    EXPECT_EQ(marks[1].yScale, 2.0f);
    EXPECT_EQ(marks[2].kind, sim::DrawnMark::Kind::Box);
    EXPECT_EQ(marks[2].text, "");  // nothing of the text before it
    EXPECT_EQ(marks[2].position.X, -5);
}

// Every change a picture could show changes the bytes, down to a float's
// last bit: equal bytes may stand for equal pixels.
TEST(Drawing, EveryMarkOfItIsInItsBytes) {
    const std::string base = sample().bytes();
    // Builds each variant on a fresh 64x48 canvas, so it holds just the marks that its change
    // adds.
    const auto with = [](auto change) {
        sim::Drawing drawing({64, 48});
        change(drawing);
        return drawing.bytes();
    };
    // Each variant has at most one mark against the three of the base, so the finer differences
    // show between variants: 1.5 against 1.5000001, or 0.0 against -0.0, which compare equal as
    // floats but differ in the sign bit.
    const std::string variants[] = {
        sim::Drawing({64, 49}).bytes(),
        with([](sim::Drawing& d) {
            d.box({10, 8}, {30, 20}, {200, 30, 30, 201});
        }),
        with([](sim::Drawing& d) {
            d.box({10, 8}, {30, 21}, red);
        }),
        with([](sim::Drawing& d) {
            d.text({12, 10}, "1:05", 1.5f, 2.0f, white);
        }),
        with([](sim::Drawing& d) {
            d.text({12, 10}, "1:06", 1.5f, 2.0f, white);
        }),
        with([](sim::Drawing& d) {
            d.text({12, 10}, "1:05", 1.5000001f, 2.0f, white);
        }),
        with([](sim::Drawing& d) {
            d.text({12, 10}, "1:05", 1.5f, -0.0f, white);
        }),
        with([](sim::Drawing& d) {
            d.text({12, 10}, "1:05", 1.5f, 0.0f, white);
        }),
    };
    for (std::size_t i = 0; i < std::size(variants); ++i) {
        EXPECT_NE(variants[i], base) << i;
        // Starting j at 0 and stopping before i compares each pair once and no variant with
        // itself.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(variants[i], variants[j]) << i << " " << j;
    }
}

TEST(Drawing, BytesThatAreNoDrawingAreRefused) {
    // The cuts below follow the layout: 8 bytes of canvas size, then the marks, each opening with
    // a kind byte. Keeping 8 + 5 bytes therefore ends inside the first mark's position.
    const std::string whole = sample().bytes();
    sim::Drawing text({4, 4});
    text.text({0, 0}, "ab", 1, 1, white);
    // The text's size, after its canvas, kind, position, colour and scales.
    const std::size_t sizeAt = 8 + 1 + 8 + 4 + 8;
    std::string tooLong = text.bytes();
    tooLong.replace(sizeAt, 4, "\x03\0\0\0");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"half a canvas size", whole.substr(0, 6)},
        {"a mark cut short", whole.substr(0, 8 + 5)},
        {"a text cut short", text.bytes().substr(0, text.bytes().size() - 1)},
        {"a text longer than the bytes", tooLong},
        {"a mark of no kind", whole.substr(0, 8) + '\x07' + std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(sim::Drawing::read(c.bytes).has_value()) << c.name;
    }
    // The counterpart of the refusals: the undamaged text is accepted, and so is a drawing without
    // marks on an empty canvas, so a reader that refused everything would fail.
    EXPECT_TRUE(sim::Drawing::read(text.bytes()).has_value());
    EXPECT_TRUE(sim::Drawing::read(sim::Drawing({0, 0}).bytes()).has_value());
}

}  // namespace
