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

// A plain backdrop that reads as a game picture.
SDK_API Image makeBackdrop(int width, int height);

// Blends a box over the picture; whatever lies outside it is clipped.
SDK_API void fillBox(Image& picture, Vector2 position, Vector2 size, Rgba color);

// The built-in font: every machine measures and paints the same pixels.
SDK_API Vector2F measureText(std::string_view text, float xScale, float yScale);
// Paints exactly within the area measureText reports.
SDK_API void drawText(Image& picture, Vector2 position, std::string_view text, float xScale,
                      float yScale, Rgba color);

}  // namespace sim
