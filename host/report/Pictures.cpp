/*
 * Writes a full-size PNG and a small copy for each distinct drawing and makes the markup that
 * shows them. show looks a drawing up by its bytes, so a repeated one yields the first frame's
 * Picture and writes nothing. figure and smallFigure build the file names again from that
 * Picture's line, so they need a Picture that show returned.
 */
#include "Pictures.h"

#include "Png.h"
#include "Thumbnail.h"

namespace host {

namespace {

// Leaves the img tag open: the caller adds more attributes or just the closing bracket.
std::string image(const std::string& file, int width, int height, std::int64_t line) {
    return "<img src=\"" + file + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" alt=\"the frame at line " + std::to_string(line) + "\"";
}

}  // namespace

std::string Pictures::fileOf(std::int64_t line) {
    return "frames/line-" + std::to_string(line) + ".png";
}

std::string Pictures::smallFileOf(std::int64_t line) {
    return "frames/line-" + std::to_string(line) + "-small.png";
}

const Pictures::Picture* Pictures::show(const sim::Drawing& drawing, std::int64_t line,
                                        std::int64_t shownAt, bool always) {
    if (const auto known = pictures_.find(drawing.bytes()); known != pictures_.end()) {
        return &known->second;
    }
    // Known drawings are found above, so they keep their picture past the limit.
    if (pictures_.size() >= limit && !always) {
        ++leftOut_;
        return nullptr;
    }
    // Named after the line, never after the scenario's frame name: no name
    // in the report's folder comes from the scenario.
    const sim::Image& full = painter_.picture(drawing);
    const std::string& png = painter_.png(drawing);
    folder_.write(fileOf(line), [&](const ByteWriter& out) { out(png.data(), png.size()); });
    const sim::Image small = thumbnailOf(full, smallWidth, smallHeight);
    folder_.write(smallFileOf(line), [&](const ByteWriter& out) { writePng(small, out); });

    // Recorded only after both writes, so a write that throws leaves no entry for files that are
    // missing. The returned pointer stays valid as the map grows.
    Picture& picture = pictures_[drawing.bytes()];
    picture = {line, shownAt, full.width, full.height, small.width, small.height};
    return &picture;
}

std::string Pictures::figure(const Picture& picture, const std::string& tail) {
    return "<figure><a href=\"" + fileOf(picture.line) + "\">" +
           image(fileOf(picture.line), picture.width, picture.height, picture.line) +
           " loading=\"lazy\"></a>\n<figcaption>" + std::to_string(picture.width) + "×" +
           std::to_string(picture.height) + tail + "</figcaption></figure>\n";
}

std::string Pictures::smallFigure(const Picture& picture) {
    return "<a class=\"small\" href=\"" + fileOf(picture.line) + "\">" +
           image(smallFileOf(picture.line), picture.smallWidth, picture.smallHeight, picture.line) +
           "><span>line " + std::to_string(picture.line) + "</span></a>";
}

}  // namespace host
