/*
 * Sorts a frame's marks into boxes and their texts, then derives HUD values, areas and HTML from
 * the result. readShown runs first and gives boxes their names; values, topBand and boostBox find
 * boxes by those names alone, so they depend on how it assigned them. Texts are held raw and
 * escaped only when drawnMarkup builds the list.
 */
#include "Shown.h"

#include <algorithm>
#include <cstdint>

#include "HtmlEscape.h"

namespace host {

namespace {

// Where the HUD puts a box of that area, or nothing. Sums in 64 bits: any
// int may come from a plugin.
std::string_view placeOf(const Area& area, Vector2 canvas) {
    const std::int64_t left = area.x;
    const std::int64_t right = left + area.width;
    const std::int64_t middle = canvas.X / 2;
    // Only a box starting exactly on the top edge counts here. With a canvas 1920 wide the middle
    // is 960: x 860, width 200 covers it and is the clock; x 660, width 200 ends at 860 and is the
    // left score; x 1060 is the right score. A box ending exactly at 960 is still left, since its
    // right edge is exclusive.
    if (area.y == 0 && area.height > 0) {
        if (left <= middle && middle < right) return "clock";
        if (right <= middle) return "left score";
        return "right score";
    }
    // Compares the box's centre with the canvas's, both doubled so that no half pixel is lost. On
    // 1920 by 1080, a 120 by 120 box at 1700, 900 gives 3520 against 1920 and 1920 against 1080,
    // so it is the boost box.
    if (2 * left + area.width >= canvas.X && 2 * std::int64_t{area.y} + area.height >= canvas.Y) {
        return "boost";
    }
    return {};
}

bool holds(const Area& area, Vector2 point) {
    // The left and top edges belong to the box, the right and bottom ones don't, so a point on the
    // border of two adjoining boxes is in one only, and a box without area holds nothing.
    return point.X >= area.x && point.Y >= area.y && point.X < std::int64_t{area.x} + area.width &&
           point.Y < std::int64_t{area.y} + area.height;
}

const Shown::Box* boxNamed(const Shown& shown, std::string_view name) {
    for (const Shown::Box& box : shown.boxes) {
        if (box.name == name) return &box;
    }
    return nullptr;
}

std::string textIn(const Shown& shown, std::string_view name) {
    const Shown::Box* box = boxNamed(shown, name);
    return box && !box->texts.empty() ? box->texts.front().text : std::string();
}

Area spanning(const Area& a, const Area& b) {
    // An empty area adds nothing, which lets topBand start from a default Area without pulling the
    // band towards 0, 0.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    const std::int64_t right = std::max(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom =
        std::max(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    // Two far-apart boxes can span more than an int holds, so the size is capped rather than
    // wrapped.
    return {x, y, static_cast<int>(std::min<std::int64_t>(right - x, INT32_MAX)),
            static_cast<int>(std::min<std::int64_t>(bottom - y, INT32_MAX))};
}

std::string quotedMarkup(std::string_view text) { return "<q>" + escapeHtml(text) + "</q>"; }

std::string textMarkup(const Shown::Text& text) {
    return quotedMarkup(text.text) + " in " + colorMarkup(text.color);
}

}  // namespace

std::string ShownValues::words() const {
    std::string text = clock;
    if (!score.empty()) text += (text.empty() ? "" : ", ") + score;
    if (!boost.empty()) text += (text.empty() ? "boost " : ", boost ") + boost;
    return text;
}

ShownValues Shown::values() const {
    ShownValues values;
    values.clock = textIn(*this, "clock");
    values.boost = textIn(*this, "boost");
    const std::string left = textIn(*this, "left score");
    const std::string right = textIn(*this, "right score");
    // One missing score shows as a question mark, as in "2-?"; with both missing the score stays
    // empty, so that ShownValues::empty can still hold.
    if (!left.empty() || !right.empty()) {
        values.score = (left.empty() ? "?" : left) + "-" + (right.empty() ? "?" : right);
    }
    return values;
}

Area Shown::topBand() const {
    Area band;
    for (const Box& box : boxes) {
        if (box.name == "clock" || box.name == "left score" || box.name == "right score") {
            band = spanning(band, box.area);
        }
    }
    return band;
}

Area Shown::boostBox() const {
    const Box* box = boxNamed(*this, "boost");
    return box ? box->area : Area{};
}

Shown readShown(const sim::Drawing& drawing) {
    Shown shown;
    shown.canvas = drawing.canvasSize();
    for (const sim::DrawnMark& mark : drawing.marks()) {
        if (mark.kind == sim::DrawnMark::Kind::Box) {
            Shown::Box box;
            box.area = {mark.position.X, mark.position.Y, mark.size.X, mark.size.Y};
            box.fill = mark.color;
            const std::string_view place = placeOf(box.area, shown.canvas);
            // The first box in a place takes its name and later ones stay unnamed, so a name finds
            // one box at most. The view points at a string literal from placeOf and outlives the
            // drawing.
            if (!place.empty() && !boxNamed(shown, place)) box.name = place;
            shown.boxes.push_back(std::move(box));
            continue;
        }
        Shown::Text text{std::string(mark.text), mark.position, mark.color};
        // Searches backwards, so where boxes overlap the text goes to the one drawn last.
        const auto box =
            std::find_if(shown.boxes.rbegin(), shown.boxes.rend(),
                         [&](const Shown::Box& box) { return holds(box.area, mark.position); });
        (box == shown.boxes.rend() ? shown.loose : box->texts).push_back(std::move(text));
    }
    return shown;
}

std::string colorMarkup(sim::Rgba color) {
    // The opacity to a thousandth, in integers: the same on every platform.
    const int thousandths = (color.a * 1000 + 127) / 255;
    // Adding 1000 and dropping the first digit keeps leading zeros: 4 becomes 1004, then "004",
    // for an opacity of 0.004.
    const std::string opacity = std::to_string(thousandths / 1000) + "." +
                                std::to_string(thousandths % 1000 + 1000).substr(1);
    const std::string rgb =
        std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b);
    return "<span class=\"rgba\"><i style=\"background:rgba(" + rgb + "," + opacity + ")\"></i>" +
           std::to_string(color.r) + " " + std::to_string(color.g) + " " + std::to_string(color.b) +
           " " + std::to_string(color.a) + "</span>";
}

std::string drawnMarkup(const Shown& shown) {
    // StepEntry::body relies on this empty result to leave the list out.
    if (shown.boxes.empty() && shown.loose.empty()) return {};
    std::string html = "<ul class=\"drawn\">\n";
    for (const Shown::Box& box : shown.boxes) {
        html += "<li>";
        if (box.name.empty()) {
            html += "a box at " + std::to_string(box.area.x) + ", " + std::to_string(box.area.y) +
                    ", " + std::to_string(box.area.width) + "×" + std::to_string(box.area.height);
        } else {
            html += "the " + std::string(box.name) + " box";
        }
        html += " in " + colorMarkup(box.fill) + ": ";
        if (box.texts.empty()) html += "no text";
        for (std::size_t i = 0; i < box.texts.size(); ++i) {
            html += (i > 0 ? ", " : "") + textMarkup(box.texts[i]);
        }
        html += "</li>\n";
    }
    for (const Shown::Text& text : shown.loose) {
        html += "<li>a text at " + std::to_string(text.position.X) + ", " +
                std::to_string(text.position.Y) + ", in no box: " + textMarkup(text) + "</li>\n";
    }
    return html + "</ul>\n";
}

}  // namespace host
