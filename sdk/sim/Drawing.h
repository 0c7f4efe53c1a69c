#pragma once

// What the drawables drew in one frame, mark by mark, as bytes: the canvas's
// size, then each box and each text with the position and colour it was
// drawn at. The same bytes always paint the same pixels, so frames whose
// drawings are equal share one picture; and a drawing is small enough to be
// sent to wherever it is painted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/api.h"
#include "pluginsdk/structs.h"
#include "Paint.h"

namespace sim {

// One mark as drawn: a box with its size, or a text with its scales, at its
// top-left corner in its colour.
struct DrawnMark {
    enum class Kind { Box, Text };
    Kind kind = Kind::Box;
    Vector2 position{0, 0};
    Rgba color{0, 0, 0, 0};
    Vector2 size{0, 0};     // a box's
    std::string_view text;  // a text's, within the drawing's bytes
    float xScale = 0;
    float yScale = 0;
};

// What one mark painted: the rows whose pixels it may have changed, and
// where the mark lies in its drawing's bytes. Equal bytes over the same rows
// paint the same pixels there.
struct PaintedMark {
    Rows rows;
    std::size_t at = 0;
    std::size_t size = 0;
};

class SDK_API Drawing {
public:
    explicit Drawing(Vector2 canvasSize);
    // The drawing those bytes hold, or nothing when they hold none.
    static std::optional<Drawing> read(std::string_view bytes);

    void box(Vector2 position, Vector2 size, Rgba color);
    void text(Vector2 position, std::string_view text, float xScale, float yScale, Rgba color);

    Vector2 canvasSize() const { return canvasSize_; }
    // Whether the canvas has pixels: a picture of it is not empty.
    bool hasPixels() const { return canvasSize_.X > 0 && canvasSize_.Y > 0; }
    const std::string& bytes() const { return bytes_; }
    // Its marks in the order drawn, for whoever tells what it shows. Their
    // texts lie in this drawing's bytes: a drawing about to go has none to lend.
    std::vector<DrawnMark> marks() const&;
    std::vector<DrawnMark> marks() && = delete;

    // Paints each mark, in the order drawn, over a picture of the canvas's
    // size. Returns what each mark that changed pixels painted, in order.
    std::vector<PaintedMark> paintOnto(Image& picture) const;

private:
    Drawing() = default;

    Vector2 canvasSize_{0, 0};
    std::string bytes_;
};

}  // namespace sim
