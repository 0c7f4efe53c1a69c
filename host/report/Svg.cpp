#include "Svg.h"

#include <charconv>

#include "HtmlEscape.h"

namespace host::svg {

// By the standard library's own conversion, exact and the same on every
// platform, so that a page is the same byte for byte wherever it is made.
std::string number(double value) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::string text(double x, double y, std::string_view words, std::string_view anchor) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
           std::string(anchor) + "\">" + escapeHtml(words) + "</text>\n";
}

std::string line(std::string_view kind, double x1, double y1, double x2, double y2) {
    return "<line class=\"" + std::string(kind) + "\" x1=\"" + number(x1) + "\" y1=\"" +
           number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) + "\"/>";
}

}  // namespace host::svg
