#pragma once

// The report's pictures. Frames that draw the same are the same picture,
// written once: frames/line-N.png after the first frame that showed it, and
// a small copy, frames/line-N-small.png, for the strip at the top of the
// page (Strip.h). Past `limit` distinct pictures only the frames a reader
// must see get theirs: named frames, the frame before a failed expect, the
// last frames before a stop, those the strip shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Drawing.h"
#include "OutputFolder.h"
#include "Painter.h"

namespace host {

// What the page shows of a frame.
struct Look {
    enum class Kind { Picture, EmptyCanvas, LeftOut };
    Kind kind = Kind::EmptyCanvas;
    std::int64_t picture = 0;  // the line of the frame that first showed it
    bool operator==(const Look&) const = default;
};

class Pictures {
public:
    static constexpr std::size_t limit = 1000;
    // A small copy fits within this many pixels.
    static constexpr int smallWidth = 240;
    static constexpr int smallHeight = 160;

    struct Picture {
        std::int64_t line = 0;     // of the frame that first showed it: its files' name
        std::int64_t shownAt = 0;  // of the entry that shows it
        int width = 0;
        int height = 0;
        int smallWidth = 0;
        int smallHeight = 0;
    };

    Pictures(const OutputFolder& folder, Painter& painter) : folder_(folder), painter_(painter) {}

    // The picture of the frame at LINE, shown in the entry at SHOWNAT,
    // written when new; null when it is new past the limit and not needed
    // `always`. The canvas is not empty. Throws OutputError.
    const Picture* show(const sim::Drawing& drawing, std::int64_t line, std::int64_t shownAt,
                        bool always);

    std::size_t written() const { return pictures_.size(); }
    // How many frames were shown without their picture.
    std::int64_t leftOut() const { return leftOut_; }

    // The files of the picture first shown at LINE, in the report's folder.
    static std::string fileOf(std::int64_t line);
    static std::string smallFileOf(std::int64_t line);

    // The picture at full size, in its entry, its size and the caption's
    // TAIL (markup) below it.
    static std::string figure(const Picture& picture, const std::string& tail);
    // The small copy, linking to the picture at full size.
    static std::string smallFigure(const Picture& picture);

private:
    const OutputFolder& folder_;
    Painter& painter_;
    std::unordered_map<std::string, Picture> pictures_;  // by drawing
    std::int64_t leftOut_ = 0;
};

}  // namespace host
