#include "Painter.h"

#include "Png.h"

namespace host {

const sim::Image& Painter::picture(const sim::Drawing& drawing) {
    if (drawing.bytes() == paintedDrawing_) return picture_;
    paintedDrawing_.clear();  // until the new picture is whole
    picture_ = sim::Image{};
    picture_ = sim::makeBackdrop(drawing.canvasSize().X, drawing.canvasSize().Y);
    drawing.paintOnto(picture_);
    paintedDrawing_ = drawing.bytes();
    return picture_;
}

const std::string& Painter::png(const sim::Drawing& drawing) {
    if (drawing.bytes() == encodedDrawing_) return png_;
    encodedDrawing_.clear();
    png_.clear();
    png_ = pngOf(picture(drawing));
    encodedDrawing_ = drawing.bytes();
    return png_;
}

}  // namespace host
