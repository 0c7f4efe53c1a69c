#pragma once

// The pieces the page's plots are drawn with, as inline SVG markup.

#include <string>
#include <string_view>

namespace host {

namespace svg {

// A coordinate, to a tenth.
std::string number(double value);
// WORDS at (X, Y), escaped; ANCHOR: "start", "middle" or "end".
std::string text(double x, double y, std::string_view words, std::string_view anchor = "start");
// A line of the class KIND from (X1, Y1) to (X2, Y2).
std::string line(std::string_view kind, double x1, double y1, double x2, double y2);

}  // namespace svg

}  // namespace host
