#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pluginsdk/api.h"
#include "pluginsdk/structs.h"

namespace sim {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Rows [first, end) of a picture; none when end is not past first.
struct Rows {
    int first = 0;
    int end = 0;
    bool empty() const { return end <= first; }
    // These rows, OTHER's and any between them.
    Rows spanning(Rows other) const {
        if (other.empty()) return *this;
        if (empty()) return other;
        return {first < other.first ? first : other.first, end > other.end ? end : other.end};
    }
};

// A plain backdrop that reads as a game picture.
SDK_API Image makeBackdrop(int width, int height);
// Paints those rows of the backdrop again, over whatever the picture holds
// there; rows outside the picture are left out.
SDK_API void paintBackdrop(Image& picture, Rows rows);

// Marks return the rows whose pixels they may have changed: every other row
// is as it was.

// Blends a box over the picture; whatever lies outside it is clipped.
SDK_API Rows fillBox(Image& picture, Vector2 position, Vector2 size, Rgba color);

// The built-in font: every machine measures and paints the same pixels.
SDK_API Vector2F measureText(std::string_view text, float xScale, float yScale);
// Paints exactly within the area measureText reports.
SDK_API Rows drawText(Image& picture, Vector2 position, std::string_view text, float xScale,
                      float yScale, Rgba color);

}  // namespace sim
