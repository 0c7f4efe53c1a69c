#pragma once

// Frames painted from their drawings: the marks over the backdrop of their
// canvas. A frame painted twice in a row (written to its file and shown on
// the page) is painted and encoded once. One picture is held at a time: a
// canvas may take most of the memory there is.

#include <string>

#include "Drawing.h"
#include "Paint.h"

namespace host {

class Painter {
public:
    // The frame's picture: none for a canvas 0 pixels wide or high. Throws
    // std::bad_alloc.
    const sim::Image& picture(const sim::Drawing& drawing);
    // The same picture as PNG bytes. Throws std::bad_alloc.
    const std::string& png(const sim::Drawing& drawing);

private:
    sim::Image picture_;
    std::string paintedDrawing_;  // the bytes of the drawing in picture_
    std::string png_;
    std::string encodedDrawing_;  // the bytes of the drawing in png_
};

}  // namespace host
