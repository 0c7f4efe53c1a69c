#pragma once

// Drawings the report's tests show: distinct by number, as many as a run
// past the picture limit needs.

#include <cstdint>

#include "Drawing.h"

// An 8 x 8 canvas with one pixel that tells the number (below 2048 x 256).
inline sim::Drawing numberedDrawing(int number) {
    sim::Drawing drawing({8, 8});
    drawing.box({number % 8, 0}, {1, 1},
                {static_cast<std::uint8_t>(number / 8 % 256),
                 static_cast<std::uint8_t>(number / 2048), 0, 255});
    return drawing;
}
