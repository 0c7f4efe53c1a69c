#pragma once

// What a frame shows a reader, read from its drawing: each box with the
// texts drawn in it and their colours, and the values the HUD's boxes read.
// A box is named by where the HUD puts it: the clock box across the middle
// of the top edge, a score box on the top edge either side of it, the boost
// box in the bottom-right quarter of the canvas. A text belongs to the last
// box drawn before it that holds its top-left corner.

#include <string>
#include <string_view>
#include <vector>

#include "Drawing.h"

namespace host {

// What the HUD's boxes read: the clock, the score ("2-1", left and right),
// the boost; each empty when not drawn.
struct ShownValues {
    std::string clock;
    std::string score;
    std::string boost;

    bool operator==(const ShownValues&) const = default;
    bool empty() const { return clock.empty() && score.empty() && boost.empty(); }
    // "4:59, 2-1, boost 33"
    std::string words() const;
};

// A part of the canvas; none when it has no area.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

struct Shown {
    struct Text {
        std::string text;
        Vector2 position{0, 0};
        sim::Rgba color{0, 0, 0, 0};
    };
    struct Box {
        std::string_view name;  // "clock", "left score", "right score", "boost", or none
        Area area;
        sim::Rgba fill{0, 0, 0, 0};
        std::vector<Text> texts;
    };

    Vector2 canvas{0, 0};
    std::vector<Box> boxes;
    std::vector<Text> loose;  // texts drawn in no box

    ShownValues values() const;
    // The top band's boxes (the clock and the scores) as one area, and the
    // boost box's: where a reader looks first.
    Area topBand() const;
    Area boostBox() const;
};

Shown readShown(const sim::Drawing& drawing);

// The frame entry's list of what was drawn, box by box: markup.
std::string drawnMarkup(const Shown& shown);

// "255 235 130 255" beside a swatch of the colour: markup.
std::string colorMarkup(sim::Rgba color);

}  // namespace host
