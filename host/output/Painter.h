#pragma once

// Frames painted from their drawings: the marks over the backdrop of their
// canvas. A frame painted twice in a row (written to its file and shown on
// the page) is painted and encoded once. One picture is held at a time: a
// canvas may take most of the memory there is.

#include <string>
#include <vector>

#include "Drawing.h"
#include "Paint.h"
#include "Png.h"

namespace host {

class Painter {
public:
    // The frame's picture: none for a canvas 0 pixels wide or high. Throws
    // std::bad_alloc.
    const sim::Image& picture(const sim::Drawing& drawing);
    // The same picture as PNG bytes. Its bands that only the backdrop
    // painted, or that the same marks painted as in the frame before, are
    // not compressed again. Throws std::bad_alloc.
    const std::string& png(const sim::Drawing& drawing);

private:
    // For each band of the picture, the bytes of the marks that painted it.
    std::vector<PngEncoder::BandKey> bandKeys() const;

    sim::Image picture_;
    std::string paintedDrawing_;           // the bytes of the drawing in picture_
    std::vector<sim::PaintedMark> marks_;  // what its marks painted
    std::string png_;
    std::string encodedDrawing_;  // the bytes of the drawing in png_
    PngEncoder encoder_;
};

}  // namespace host
