// What a frame shows, read from its drawing: boxes named where the HUD puts
// them, each text in the box it was drawn in, the values they read.

#include <gtest/gtest.h>

#include <string>

#include "Shown.h"

namespace {

constexpr sim::Rgba white{255, 255, 255, 255};
constexpr sim::Rgba dark{0, 0, 0, 200};

// A box on a 1920 x 1080 canvas, and the name it gets, if any.
TEST(Shown, BoxesAreNamedWhereTheHudPutsThem) {
    struct Case {
        Vector2 position;
        Vector2 size;
        const char* name;
    };
    const Case cases[] = {
        {{821, 0}, {279, 89}, "clock"},         // across the middle of the top edge
        {{960, 0}, {10, 10}, "clock"},          // from the middle itself
        {{721, 0}, {100, 89}, "left score"},    // touching it on its left
        {{950, 0}, {10, 10}, "left score"},     // ending at the middle
        {{1100, 0}, {100, 89}, "right score"},  // touching it on its right
        {{1642, 802}, {229, 229}, "boost"},     // the bottom-right corner
        {{900, 500}, {120, 80}, "boost"},       // its middle just in the bottom-right quarter
        {{899, 500}, {120, 80}, ""},            // just out of it
        {{821, 1}, {279, 89}, ""},              // off the top edge
        {{821, 0}, {279, 0}, ""},               // no height
        {{0, 900}, {100, 100}, ""},             // bottom left
        {{-2147483647, 0}, {2147483647, 5}, "left score"},  // sums in 64 bits
    };
    for (const Case& c : cases) {
        sim::Drawing drawing({1920, 1080});
        drawing.box(c.position, c.size, dark);
        const host::Shown shown = host::readShown(drawing);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_EQ(shown.boxes[0].name, c.name) << c.position.X << ", " << c.position.Y;
    }
}

TEST(Shown, ATextBelongsToTheLastBoxDrawnThatHoldsIt) {
    sim::Drawing drawing({1920, 1080});
    drawing.box({821, 0}, {279, 89}, dark);
    drawing.text({900, 20}, "4:59", 6, 6, white);
    drawing.box({721, 0}, {100, 89}, {25, 102, 255, 200});
    drawing.text({760, 20}, "2", 6, 6, white);
    drawing.text({1000, 30}, "x", 1, 1, white);  // in the clock box, drawn after another box
    drawing.box({1100, 0}, {100, 89}, {255, 127, 51, 200});
    drawing.box({1642, 802}, {229, 229}, {150, 90, 40, 200});
    drawing.text({1730, 898}, "33", 9, 9, {255, 235, 130, 255});
    drawing.text({5, 5}, "loose", 1, 1, white);
    drawing.box({821, 0}, {279, 89}, dark);  // a second clock box: unnamed
    const host::Shown shown = host::readShown(drawing);
    ASSERT_EQ(shown.boxes.size(), 5u);
    EXPECT_EQ(shown.boxes[0].texts.size(), 2u);
    EXPECT_EQ(shown.boxes[0].texts[1].text, "x");
    EXPECT_EQ(shown.boxes[2].texts.size(), 0u);
    EXPECT_EQ(shown.boxes[4].name, "");
    ASSERT_EQ(shown.loose.size(), 1u);
    EXPECT_EQ(shown.loose[0].text, "loose");

    const host::ShownValues values = shown.values();
    EXPECT_EQ(values.clock, "4:59");
    EXPECT_EQ(values.score, "2-?");  // the right score box drew no text
    EXPECT_EQ(values.boost, "33");
    EXPECT_EQ(values.words(), "4:59, 2-?, boost 33");
    const host::Area band = shown.topBand();
    EXPECT_EQ(band.x, 721);
    EXPECT_EQ(band.width, 479);
    EXPECT_EQ(band.height, 89);
    EXPECT_EQ(shown.boostBox().x, 1642);

    // What the frame entry lists, as a reader reads it.
    const std::string html = host::drawnMarkup(shown);
    EXPECT_NE(html.find("<li>the clock box in <span class=\"rgba\"><i "
                        "style=\"background:rgba(0,0,0,0.784)\"></i>0 0 0 200</span>: <q>4:59</q> "
                        "in <span class=\"rgba\"><i style=\"background:rgba(255,255,255,1.000)\">"
                        "</i>255 255 255 255</span>, <q>x</q> in "),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<li>the right score box in <span class=\"rgba\"><i "
                        "style=\"background:rgba(255,127,51,0.784)\"></i>255 127 51 200</span>: "
                        "no text</li>"),
              std::string::npos);
    EXPECT_NE(html.find("<li>a box at 821, 0, 279×89 in "), std::string::npos);
    EXPECT_NE(html.find("<li>a text at 5, 5, in no box: <q>loose</q> in "), std::string::npos);
}

TEST(Shown, NothingDrawnShowsNothing) {
    const host::Shown shown = host::readShown(sim::Drawing({640, 480}));
    EXPECT_TRUE(shown.values().empty());
    EXPECT_TRUE(shown.topBand().empty());
    EXPECT_TRUE(shown.boostBox().empty());
    EXPECT_EQ(host::drawnMarkup(shown), "");
}

}  // namespace
