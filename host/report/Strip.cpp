#include "Strip.h"

#include <algorithm>
#include <cmath>

#include "HtmlEscape.h"
#include "Wording.h"

namespace host {

namespace {

// How a card shows the HUD: the top band this wide at most, the boost box
// and the small frame this high at most, never larger than full scale.
constexpr double topBandWidth = 240;
constexpr double boostBoxSide = 90;
constexpr double smallFrameWidth = 150;

int rounded(double value) { return static_cast<int>(std::lround(value)); }

// The area within the canvas.
Area clipped(const Area& area, Vector2 canvas) {
    const std::int64_t left = std::max(area.x, 0);
    const std::int64_t top = std::max(area.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.x} + area.width, canvas.X);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{area.y} + area.height, canvas.Y);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// That area of the full picture at SCALE: the picture itself, moved and
// cut by its frame. No file beyond the picture's own, and no script.
std::string crop(const Strip::Card& card, const Area& area, double scale, std::string_view what) {
    const std::string size = "width:" + std::to_string(rounded(area.width * scale)) +
                             "px;height:" + std::to_string(rounded(area.height * scale)) + "px";
    return "<span class=\"crop\" style=\"" + size + "\"><img src=\"" +
           Pictures::fileOf(card.picture.line) + "\" width=\"" +
           std::to_string(card.picture.width) + "\" height=\"" +
           std::to_string(card.picture.height) + "\" alt=\"" + std::string(what) +
           " of the frame at line " + std::to_string(card.line) +
           "\" style=\"width:" + std::to_string(rounded(card.canvas.X * scale)) +
           "px;height:" + std::to_string(rounded(card.canvas.Y * scale)) +
           "px;margin:" + std::to_string(-rounded(area.y * scale)) + "px 0 0 " +
           std::to_string(-rounded(area.x * scale)) + "px\"></span>";
}

std::string cardMarkup(const Strip::Card& card, const std::string& why) {
    const Area top = clipped(card.topBand, card.canvas);
    const Area boost = clipped(card.boostBox, card.canvas);
    const Pictures::Picture& picture = card.picture;
    std::string html = "<a class=\"card\" href=\"#line-" + std::to_string(card.anchor) + "\">\n";
    if (!top.empty()) {
        html += crop(card, top, std::min(1.0, topBandWidth / top.width), "the top band") + "\n";
    }
    // The frame made small: narrower beside a boost box.
    const double width =
        boost.empty() ? picture.smallWidth : std::min<double>(smallFrameWidth, picture.smallWidth);
    const int height = rounded(width * picture.smallHeight / std::max(1, picture.smallWidth));
    html += "<span class=\"row\"><img src=\"" + Pictures::smallFileOf(picture.line) +
            "\" width=\"" + std::to_string(rounded(width)) + "\" height=\"" +
            std::to_string(height) + "\" alt=\"the frame at line " + std::to_string(card.line) +
            "\">";
    if (!boost.empty()) {
        const double side = std::max(boost.width, boost.height);
        html += crop(card, boost, std::min({1.0, boostBoxSide / side}), "the boost box");
    }
    html += "</span>\n<span class=\"caption\">";
    html += card.name.empty() ? "<b>line " + grouped(card.line) + "</b>"
                              : "<b>" + escapeHtml(card.name) + "</b> line " + grouped(card.line);
    if (!card.values.empty()) html += " " + escapeHtml(card.values.words());
    if (!why.empty()) html += "<br><span class=\"why\">" + escapeHtml(why) + "</span>";
    return html + "</span></a>\n";
}

}  // namespace

bool Strip::wantsEven(std::int64_t frame, bool newLook) {
    while ((frame >> evenShift_) >= static_cast<std::int64_t>(evenCards)) {
        // Each two neighbouring stretches become one, keeping the earlier's frame.
        for (std::size_t i = 0; i < evenCards / 2; ++i) {
            even_[i] = even_[2 * i] ? std::move(even_[2 * i]) : std::move(even_[2 * i + 1]);
        }
        for (std::size_t i = evenCards / 2; i < evenCards; ++i) even_[i].reset();
        ++evenShift_;
    }
    return newLook && !even_[static_cast<std::size_t>(frame >> evenShift_)];
}

void Strip::keepEven(std::int64_t frame, Card card) {
    even_[static_cast<std::size_t>(frame >> evenShift_)] = std::move(card);
}

void Strip::keepFirst(Card card) { first_ = std::move(card); }
void Strip::keepStop(Card card) { stop_ = std::move(card); }
void Strip::keepLast(Card card) { last_ = std::move(card); }

namespace {

// Whether NUMBER is thinned out when every 2^SHIFT-th is kept.
bool thinnedOut(std::int64_t number, int shift) {
    return (number & ((std::int64_t{1} << shift) - 1)) != 0;
}

}  // namespace

std::optional<std::int64_t> Strip::nextMarked() {
    const std::int64_t number = markedSeen_++;
    if (thinnedOut(number, markedShift_)) return std::nullopt;
    return number;
}

void Strip::keepMarked(std::int64_t number, Card card) {
    marked_.emplace_back(number, std::move(card));
    while (marked_.size() > markedCards) {
        ++markedShift_;
        std::erase_if(marked_,
                      [&](const auto& kept) { return thinnedOut(kept.first, markedShift_); });
    }
}

std::string Strip::html() const {
    // Each card once, in the order of the run; a frame chosen for more than
    // one reason says each, and links where the weightiest does.
    struct Pick {
        const Card* card;
        int weight;
    };
    std::vector<Pick> picks;
    if (last_) picks.push_back({&*last_, 1});
    if (first_) picks.push_back({&*first_, 2});
    for (const auto& [number, card] : marked_) picks.push_back({&card, 3});
    if (stop_) picks.push_back({&*stop_, 4});
    // The stretches' pictures in what is left, every other one left out
    // until they fit.
    std::vector<const Card*> even;
    for (const std::optional<Card>& card : even_) {
        if (card) even.push_back(&*card);
    }
    while (picks.size() + even.size() > cards && !even.empty()) {
        std::vector<const Card*> kept;
        for (std::size_t i = 0; i < even.size(); i += 2) kept.push_back(even[i]);
        even = kept.size() == even.size() ? std::vector<const Card*>() : std::move(kept);
    }
    for (const Card* card : even) picks.push_back({card, 0});
    if (picks.empty()) return {};
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) {
        return a.card->line != b.card->line ? a.card->line < b.card->line : a.weight > b.weight;
    });
    std::string html = "<nav class=\"strip\" aria-label=\"the run at a glance\">\n";
    for (std::size_t i = 0; i < picks.size();) {
        const Card& card = *picks[i].card;
        std::string why;
        for (; i < picks.size() && picks[i].card->line == card.line; ++i) {
            const std::string& reason = picks[i].card->why;
            if (!reason.empty() && why.find(reason) == std::string::npos) {
                why += (why.empty() ? "" : "; ") + reason;
            }
        }
        html += cardMarkup(card, why);
    }
    return html + "</nav>\n";
}

}  // namespace host
