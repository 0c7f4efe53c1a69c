#include "Painter.h"

#include <algorithm>

namespace host {

namespace {

// The rows the marks painted, as few runs of rows as cover them.
std::vector<sim::Rows> rowsOf(const std::vector<sim::PaintedMark>& marks) {
    std::vector<sim::Rows> rows;
    for (const sim::PaintedMark& mark : marks) rows.push_back(mark.rows);
    std::sort(rows.begin(), rows.end(),
              [](sim::Rows one, sim::Rows other) { return one.first < other.first; });
    std::vector<sim::Rows> runs;
    for (const sim::Rows& some : rows) {
        if (!runs.empty() && some.first <= runs.back().end) {
            runs.back() = runs.back().spanning(some);
        } else {
            runs.push_back(some);
        }
    }
    return runs;
}

}  // namespace

const sim::Image& Painter::picture(const sim::Drawing& drawing) {
    if (drawing.bytes() == paintedDrawing_) return picture_;
    const Vector2 canvas = drawing.canvasSize();
    const bool sameCanvas =
        !paintedDrawing_.empty() && picture_.width == canvas.X && picture_.height == canvas.Y;
    paintedDrawing_.clear();  // until the new picture is whole
    if (sameCanvas) {
        // Only the rows the last frame's marks painted are not the backdrop.
        for (const sim::Rows& rows : rowsOf(marks_)) sim::paintBackdrop(picture_, rows);
    } else {
        picture_ = sim::Image{};
        picture_ = sim::makeBackdrop(canvas.X, canvas.Y);
    }
    marks_.clear();
    marks_ = drawing.paintOnto(picture_);
    paintedDrawing_ = drawing.bytes();
    return picture_;
}

const std::string& Painter::png(const sim::Drawing& drawing) {
    if (drawing.bytes() == encodedDrawing_) return png_;
    encodedDrawing_.clear();
    png_.clear();
    picture(drawing);
    encoder_.write(picture_, bandKeys(), [this](const void* data, std::size_t size) {
        png_.append(static_cast<const char*>(data), size);
    });
    encodedDrawing_ = drawing.bytes();
    return png_;
}

std::vector<PngEncoder::BandKey> Painter::bandKeys() const {
    // A band's rows are filtered against the row above it: the marks that
    // painted that row are the band's too.
    const int rows = PngEncoder::bandRows;
    std::vector<PngEncoder::BandKey> keys(
        static_cast<std::size_t>(PngEncoder::bandsOf(picture_.height)));
    for (const sim::PaintedMark& mark : marks_) {
        const int firstBand = mark.rows.first / rows;
        const int lastBand = std::min(mark.rows.end / rows, static_cast<int>(keys.size()) - 1);
        for (int band = firstBand; band <= lastBand; ++band) {
            keys[static_cast<std::size_t>(band)].append(paintedDrawing_, mark.at, mark.size);
        }
    }
    return keys;
}

}  // namespace host
