#include "Paint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Index
// - Built-in font: the glyphs, checked at compile time
// - Pixels: clipping to pixel centres, blending a rectangle
// - Backdrop helpers
// - The backdrop (a pitch painted in runs of one colour), then boxes and texts

namespace sim {

namespace {

// ---------------------------------------------------------------------------------------------
// Built-in font. Each glyph is 5x7 pixels inside a 6x8 cell; rows top to bottom, '#' is ink.
// Entries cover ASCII 32..126; the last one is drawn for every other byte.

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 8;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr int kGlyphCount = kLastChar - kFirstChar + 2;

constexpr const char* kGlyphArt[kGlyphCount] = {
    "..... ..... ..... ..... ..... ..... .....",  // ' '
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",  // !
    ".#.#. .#.#. .#.#. ..... ..... ..... .....",  // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",  // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#..",  // $
    "##... ##..# ...#. ..#.. .#... #..## ...##",  // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",  // &
    "..#.. ..#.. ..#.. ..... ..... ..... .....",  // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#.",  // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",  // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. .....",  // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. .....",  // +
    "..... ..... ..... ..... .##.. ..#.. .#...",  // ,
    "..... ..... ..... ##### ..... ..... .....",  // -
    "..... ..... ..... ..... ..... .##.. .##..",  // .
    "..... ....# ...#. ..#.. .#... #.... .....",  // /
    ".###. #...# #..## #.#.# ##..# #...# .###.",  // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",  // 1
    ".###. #...# ....# ...#. ..#.. .#... #####",  // 2
    "##### ...#. ..#.. ...#. ....# #...# .###.",  // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#.",  // 4
    "##### #.... ####. ....# ....# #...# .###.",  // 5
    "..##. .#... #.... ####. #...# #...# .###.",  // 6
    "##### ....# ...#. ..#.. .#... .#... .#...",  // 7
    ".###. #...# #...# .###. #...# #...# .###.",  // 8
    ".###. #...# #...# .#### ....# ...#. .##..",  // 9
    "..... .##.. .##.. ..... .##.. .##.. .....",  // :
    "..... .##.. .##.. ..... .##.. ..#.. .#...",  // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#.",  // <
    "..... ..... ##### ..... ##### ..... .....",  // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#...",  // >
    ".###. #...# ....# ...#. ..#.. ..... ..#..",  // ?
    ".###. #...# #.### #.#.# #.### #.... .####",  // @
    ".###. #...# #...# ##### #...# #...# #...#",  // A
    "####. #...# #...# ####. #...# #...# ####.",  // B
    ".###. #...# #.... #.... #.... #...# .###.",  // C
    "####. #...# #...# #...# #...# #...# ####.",  // D
    "##### #.... #.... ####. #.... #.... #####",  // E
    "##### #.... #.... ####. #.... #.... #....",  // F
    ".###. #...# #.... #.### #...# #...# .####",  // G
    "#...# #...# #...# ##### #...# #...# #...#",  // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // I
    "..### ...#. ...#. ...#. ...#. #..#. .##..",  // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...#",  // K
    "#.... #.... #.... #.... #.... #.... #####",  // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...#",  // M
    "#...# #...# ##..# #.#.# #..## #...# #...#",  // N
    ".###. #...# #...# #...# #...# #...# .###.",  // O
    "####. #...# #...# ####. #.... #.... #....",  // P
    ".###. #...# #...# #...# #.#.# #..#. .##.#",  // Q
    "####. #...# #...# ####. #.#.. #..#. #...#",  // R
    ".#### #.... #.... .###. ....# ....# ####.",  // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // T
    "#...# #...# #...# #...# #...# #...# .###.",  // U
    "#...# #...# #...# #...# #...# .#.#. ..#..",  // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",  // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...#",  // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",  // Y
    "##### ....# ...#. ..#.. .#... #.... #####",  // Z
    ".###. .#... .#... .#... .#... .#... .###.",  // [
    "..... #.... .#... ..#.. ...#. ....# .....",  // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###.",  // ]
    "..#.. .#.#. #...# ..... ..... ..... .....",  // ^
    "..... ..... ..... ..... ..... ..... #####",  // _
    ".#... ..#.. ...#. ..... ..... ..... .....",  // `
    "..... ..... .###. ....# .#### #...# .####",  // a
    "#.... #.... #.##. ##..# #...# #...# ####.",  // b
    "..... ..... .###. #.... #.... #...# .###.",  // c
    "....# ....# .##.# #..## #...# #...# .####",  // d
    "..... ..... .###. #...# ##### #.... .###.",  // e
    "..##. .#..# .#... ###.. .#... .#... .#...",  // f
    "..... ..... .#### #...# .#### ....# .###.",  // g
    "#.... #.... #.##. ##..# #...# #...# #...#",  // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",  // i
    "...#. ..... ..##. ...#. ...#. #..#. .##..",  // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#.",  // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // l
    "..... ..... ##.#. #.#.# #.#.# #...# #...#",  // m
    "..... ..... #.##. ##..# #...# #...# #...#",  // n
    "..... ..... .###. #...# #...# #...# .###.",  // o
    "..... ..... ####. #...# ####. #.... #....",  // p
    "..... ..... .#### #...# .#### ....# ....#",  // q
    "..... ..... #.##. ##..# #.... #.... #....",  // r
    "..... ..... .#### #.... .###. ....# ####.",  // s
    ".#... .#... ###.. .#... .#... .#..# ..##.",  // t
    "..... ..... #...# #...# #...# #..## .##.#",  // u
    "..... ..... #...# #...# #...# .#.#. ..#..",  // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#.",  // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...#",  // x
    "..... ..... #...# #...# .#### ....# .###.",  // y
    "..... ..... ##### ...#. ..#.. .#... #####",  // z
    "...## ..#.. ..#.. .#... ..#.. ..#.. ...##",  // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // |
    "##... ..#.. ..#.. ...#. ..#.. ..#.. ##...",  // }
    "..... ..... .#... #.#.# ...#. ..... .....",  // ~
    "##### #...# #...# #...# #...# #...# #####",  // anything else: a hollow box
};

struct Font {
    // Bit (4 - column) of rows[glyph][row] is set where the glyph has ink.
    std::uint8_t rows[kGlyphCount][kGlyphHeight];
};

// Runs at compile time, so a malformed glyph row is a build error rather than a stray pixel.
constexpr Font buildFont() {
    Font font{};
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        const char* art = kGlyphArt[glyph];
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int column = 0; column < kCellWidth; ++column) {
                const char pixel = art[row * kCellWidth + column];
                const bool lastOfRow = column == kGlyphWidth;
                if (lastOfRow) {
                    const char expected = row == kGlyphHeight - 1 ? '\0' : ' ';
                    if (pixel != expected) throw "glyph art: bad row separator";
                } else if (pixel == '#') {
                    font.rows[glyph][row] |= std::uint8_t(1u << (kGlyphWidth - 1 - column));
                } else if (pixel != '.') {
                    throw "glyph art: rows must be 5 of '#' or '.'";
                }
            }
        }
    }
    return font;
}

constexpr Font kFont = buildFont();

const std::uint8_t* glyphRows(char c) {
    const int code = static_cast<unsigned char>(c);
    const bool printable = code >= kFirstChar && code <= kLastChar;
    return kFont.rows[printable ? code - kFirstChar : kGlyphCount - 1];
}

// ---------------------------------------------------------------------------------------------
// Pixels

bool isPaintable(const Image& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgb.size() >= std::uint64_t(picture.width) * std::uint64_t(picture.height) * 3u;
}

// How many pixel centres p + 0.5 (0 <= p < limit) lie before `edge`. Compared in double, where
// both the float edge and every centre are exact, so this equals the real-number test and never
// converts an out-of-range value to int. NaN counts as 0; callers reject NaN spans first.
int pixelsBefore(float edge, int limit) {
    const double e = edge;
    if (!(e > 0.5)) return 0;
    if (e > double(limit) + 0.5) return limit;
    return int(std::ceil(e - 0.5));  // e - 0.5 is exact: e is a float of magnitude < 2^31
}

// Alpha-blends `color` over the clipped rectangle [x0, x1) x [y0, y1).
void blendRect(Image& picture, int x0, int x1, int y0, int y1, Rgba color) {
    const unsigned alpha = color.a;
    const unsigned keep = 255u - alpha;
    const unsigned r = color.r * alpha + 127u;
    const unsigned g = color.g * alpha + 127u;
    const unsigned b = color.b * alpha + 127u;
    const std::size_t stride = std::size_t(picture.width) * 3u;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* pixel = picture.rgb.data() + std::size_t(y) * stride + std::size_t(x0) * 3u;
        for (int x = x0; x < x1; ++x, pixel += 3) {
            pixel[0] = std::uint8_t((r + pixel[0] * keep) / 255u);
            pixel[1] = std::uint8_t((g + pixel[1] * keep) / 255u);
            pixel[2] = std::uint8_t((b + pixel[2] * keep) / 255u);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Backdrop helpers

struct Rgb {
    int r, g, b;
};

// Mixes a toward b by t/256.
Rgb mix(Rgb a, Rgb b, int t) {
    return {a.r + (b.r - a.r) * t / 256, a.g + (b.g - a.g) * t / 256, a.b + (b.b - a.b) * t / 256};
}

// A cheap, well-spread hash for grain; unsigned so wrap-around is defined.
std::uint32_t hash2(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

std::uint8_t clampByte(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The backdrop: a pitch from a raised touchline camera. Dark stands along the top, the far
// touchline, then grass that brightens toward the camera with mowing bands that fan out in
// perspective, plus a faint halfway line and centre circle. Kept dim so HUD boxes stand out.

namespace {

// A row of pixels, painted in runs of one colour, not pixel by pixel: a frame's backdrop is
// painted afresh every time, so it must cost little.
struct Row {
    std::vector<std::uint8_t> rgb;
    void fill(std::int64_t from, std::int64_t to, Rgb color) {
        const std::uint8_t pixel[3] = {clampByte(color.r), clampByte(color.g), clampByte(color.b)};
        for (std::int64_t x = from; x < to; ++x) std::memcpy(&rgb[std::size_t(x) * 3u], pixel, 3);
    }
};

constexpr Rgb standsColor{24, 28, 36};
constexpr Rgb grassFar{30, 84, 36};
constexpr Rgb grassNear{50, 122, 52};
constexpr Rgb mownGrass{90, 170, 80};
constexpr Rgb white{235, 240, 235};

bool insideEllipse(std::int64_t dx, std::int64_t dy, std::int64_t rx, std::int64_t ry) {
    return rx > 0 && ry > 0 && dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

class Pitch {
public:
    Pitch(std::int64_t width, std::int64_t height)
        : w(width),
          h(height),
          standsEnd(height / 9),
          // Sizes are capped so the ellipse products below stay well inside 64 bits.
          line(std::clamp<std::int64_t>(height / 360, 1, 64)),
          centreX(width / 2),
          grassHeight(std::max<std::int64_t>(1, height - standsEnd)),
          bandAtBottom(std::max<std::int64_t>(2, width / 10)),
          circleY(standsEnd + grassHeight * 45 / 100),
          circleRx(std::clamp<std::int64_t>(width * 3 / 20, 2, 1 << 15)),
          circleRy(std::max<std::int64_t>(1, circleRx * 7 / 20)) {}

    // Paints row y over the row above it, which the stands keep for the
    // rows of a seat.
    void paint(std::int64_t y, Row& row) const {
        if (y < standsEnd) {
            paintStands(y, row);
            return;
        }
        const Rgb grass = mix(grassFar, grassNear, int((y - standsEnd) * 256 / grassHeight));
        const Rgb lineColor = mix(grass, white, 80);
        if (y < standsEnd + line) {
            row.fill(0, w, lineColor);  // the far touchline
            return;
        }
        paintBands(y, grass, row);
        row.fill(std::max<std::int64_t>(0, centreX - line / 2),
                 std::min(w, centreX + line - line / 2), lineColor);  // the halfway line
        paintCentreCircle(y, lineColor, row);
    }

private:
    // A crowd: dark speckle, varied per seat; seats are coarse so that
    // pictures stay small. A row of seats is six rows high.
    void paintStands(std::int64_t y, Row& row) const {
        if (y % 6 != 0) return;
        for (std::int64_t seatX = 0; seatX * 8 < w; ++seatX) {
            const std::uint32_t seat = hash2(std::uint32_t(seatX), std::uint32_t(y / 6));
            const int lift = int(seat & 15u);
            row.fill(seatX * 8, std::min(w, seatX * 8 + 8),
                     {standsColor.r + lift + int((seat >> 4) & 7u),
                      standsColor.g + lift + int((seat >> 8) & 7u),
                      standsColor.b + lift + int((seat >> 12) & 7u)});
        }
    }

    // Bands are bandAtBottom wide on the nearest row and narrow toward a
    // vanishing point one picture height above the top; bandScale is a 32.32
    // reciprocal of the band width. Band b covers the dx with
    // floor(dx * bandScale / 2^32) == b; the next one starts at the first dx
    // that reaches b + 1.
    void paintBands(std::int64_t y, Rgb grass, Row& row) const {
        const std::int64_t vanishing = h;
        const Rgb bandColors[2] = {grass, mix(grass, mownGrass, 24)};
        const std::int64_t bandScale = ((h + vanishing) << 32) / (bandAtBottom * (y + vanishing));
        for (std::int64_t x = 0; x < w;) {
            const std::int64_t band = ((x - centreX) * bandScale) >> 32;
            const std::int64_t next = (band + 1) << 32;
            const std::int64_t nextDx = next / bandScale + (next % bandScale > 0 ? 1 : 0);
            const std::int64_t end = std::min(w, centreX + nextDx);
            row.fill(x, end, bandColors[band & 1]);
            x = end;
        }
    }

    // The centre circle seen at a grazing angle, a flat ellipse, and the
    // centre spot.
    void paintCentreCircle(std::int64_t y, Rgb lineColor, Row& row) const {
        const std::int64_t dy = y - circleY;
        if (dy < -(circleRy + line) || dy > circleRy + line) return;
        const std::int64_t spot = line * 3;
        const std::int64_t reach = circleRx + line;
        for (std::int64_t x = std::max<std::int64_t>(0, centreX - reach);
             x < std::min(w, centreX + reach + 1); ++x) {
            const std::int64_t dx = x - centreX;
            if (insideEllipse(dx, dy, spot, spot * 7 / 20 + 1) ||
                (insideEllipse(dx, dy, circleRx + line, circleRy + line) &&
                 !insideEllipse(dx, dy, circleRx - line, circleRy - line))) {
                row.fill(x, x + 1, lineColor);
            }
        }
    }

    const std::int64_t w, h;
    const std::int64_t standsEnd;
    const std::int64_t line;
    const std::int64_t centreX;
    const std::int64_t grassHeight;
    const std::int64_t bandAtBottom;
    const std::int64_t circleY, circleRx, circleRy;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The backdrop, then boxes and texts

namespace {

// Paints rows [first, end) of the backdrop of a WIDTH x HEIGHT canvas, each
// handed to `take` with its y. The stands keep the row above for the rows of
// a seat, so painting starts at a seat's first row.
template <class Take>
void paintRows(int width, int height, int first, int end, Take&& take) {
    const Pitch pitch(width, height);
    Row row{std::vector<std::uint8_t>(std::size_t(width) * 3u)};
    for (std::int64_t y = first - first % 6; y < end; ++y) {
        pitch.paint(y, row);
        if (y >= first) take(y, row);
    }
}

}  // namespace

Image makeBackdrop(int width, int height) {
    Image picture;
    if (width <= 0 || height <= 0) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.reserve(std::size_t(width) * std::size_t(height) * 3u);
    paintRows(width, height, 0, height, [&](std::int64_t, const Row& row) {
        picture.rgb.insert(picture.rgb.end(), row.rgb.begin(), row.rgb.end());
    });
    return picture;
}

void paintBackdrop(Image& picture, Rows rows) {
    if (!isPaintable(picture)) return;
    const int first = std::max(rows.first, 0);
    const int end = std::min(rows.end, picture.height);
    if (first >= end) return;
    const std::size_t stride = std::size_t(picture.width) * 3u;
    paintRows(picture.width, picture.height, first, end, [&](std::int64_t y, const Row& row) {
        std::memcpy(picture.rgb.data() + std::size_t(y) * stride, row.rgb.data(), stride);
    });
}

Rows fillBox(Image& picture, Vector2 position, Vector2 size, Rgba color) {
    if (size.X <= 0 || size.Y <= 0 || color.a == 0 || !isPaintable(picture)) return {};
    const std::int64_t x0 = std::max<std::int64_t>(position.X, 0);
    const std::int64_t y0 = std::max<std::int64_t>(position.Y, 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(std::int64_t(position.X) + size.X, picture.width);
    const std::int64_t y1 =
        std::min<std::int64_t>(std::int64_t(position.Y) + size.Y, picture.height);
    if (x0 >= x1 || y0 >= y1) return {};
    blendRect(picture, int(x0), int(x1), int(y0), int(y1), color);
    return {int(y0), int(y1)};
}

Vector2F measureText(std::string_view text, float xScale, float yScale) {
    return Vector2F{float(text.size() * kCellWidth) * xScale, float(kCellHeight) * yScale};
}

Rows drawText(Image& picture, Vector2 position, std::string_view text, float xScale, float yScale,
              Rgba color) {
    if (text.empty() || color.a == 0 || !isPaintable(picture)) return {};
    const float left = float(position.X);
    const float top = float(position.Y);

    // Rows are the same for every glyph; an inverted, empty or NaN span covers nothing.
    int rowBegin[kGlyphHeight];
    int rowEnd[kGlyphHeight];
    bool anyRow = false;
    for (int r = 0; r < kGlyphHeight; ++r) {
        const float y0 = top + float(r) * yScale;
        const float y1 = top + float(r + 1) * yScale;
        const bool spans = y0 < y1;
        rowBegin[r] = spans ? pixelsBefore(y0, picture.height) : 0;
        rowEnd[r] = spans ? pixelsBefore(y1, picture.height) : 0;
        anyRow = anyRow || rowBegin[r] < rowEnd[r];
    }
    if (!anyRow) return {};

    Rows painted;
    for (std::uint64_t i = 0; i < text.size(); ++i) {
        const std::uint64_t cell = i * kCellWidth;
        // Glyph columns lie within the glyph's span, so a glyph that reaches no pixel is
        // skipped whole. The span is only non-empty for a positive scale, where later glyphs
        // sit further right: once one starts past the right edge, the rest do too.
        const float glyphX0 = left + float(cell) * xScale;
        const float glyphX1 = left + float(cell + kGlyphWidth) * xScale;
        if (!(glyphX0 < glyphX1)) continue;
        const int glyphBegin = pixelsBefore(glyphX0, picture.width);
        if (glyphBegin == picture.width) break;
        if (glyphBegin == pixelsBefore(glyphX1, picture.width)) continue;

        const std::uint8_t* rows = glyphRows(text[i]);
        for (int c = 0; c < kGlyphWidth; ++c) {
            const float x0 = left + float(cell + c) * xScale;
            const float x1 = left + float(cell + c + 1) * xScale;
            if (!(x0 < x1)) continue;
            const int columnBegin = pixelsBefore(x0, picture.width);
            const int columnEnd = pixelsBefore(x1, picture.width);
            if (columnBegin == columnEnd) continue;
            for (int r = 0; r < kGlyphHeight; ++r) {
                if ((rows[r] >> (kGlyphWidth - 1 - c)) & 1u) {
                    blendRect(picture, columnBegin, columnEnd, rowBegin[r], rowEnd[r], color);
                    painted = painted.spanning({rowBegin[r], rowEnd[r]});
                }
            }
        }
    }
    return painted;
}

}  // namespace sim
