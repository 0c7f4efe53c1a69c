#pragma once

// The overlay's arithmetic: single precision where the layout is given in
// percent, truncation toward zero everywhere.

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "HostSdk.h"

namespace overlay {

struct Rgba8 {
    unsigned char red, green, blue, opacity;
};

struct BoostBand {
    Rgba8 fill;
    Rgba8 text;
};

constexpr Rgba8 clockFill{0, 0, 0, 200};
constexpr Rgba8 clockTextColor{255, 255, 255, 255};
constexpr Rgba8 scoreTextColor{255, 252, 250, 255};
constexpr unsigned char scoreOpacity = 200;

// The colour an empty team's score box is filled with: the field's own
// starting value, so a vanished team reads as a plain dark box.
constexpr LinearColor noTeamColor{};

inline BoostBand boostBand(int percent) {
    if (percent >= 81) return {{200, 55, 55, 235}, {255, 215, 180, 255}};
    if (percent >= 11) return {{150, 90, 40, 200}, {255, 235, 130, 255}};
    return {{127, 127, 127, 200}, {255, 235, 130, 255}};
}

// Truncates toward zero. Values the int cannot hold saturate and NaN gives 0,
// so a host handing over NaN or infinity gets a defined picture.
inline int truncToInt(float value) {
    if (value >= -2147483648.0f && value < 2147483648.0f) [[likely]]
        return static_cast<int>(value);
    if (value > 0) return INT_MAX;
    if (value < 0) return INT_MIN;
    return 0;
}

// trunc((float(length) * percent) / 100), in single precision. Multiplied,
// then divided: times the fraction 0.026 a 1000-pixel width gives a margin of
// 25, not 26. A share under 100 % of an int always fits an int, so the
// product needs no saturation.
inline int percentOf(int length, float percent) {
    return static_cast<int>(static_cast<float>(length) * percent / 100.0f);
}

// Sums that can leave the int range for extreme canvas sizes are taken in 64
// bits and wrapped back, which is what 32-bit arithmetic gives where it fits.
inline int wrapToInt(std::int64_t value) { return static_cast<int>(value); }

// 4.17 % of the width, then a quarter more, in that order: 5.2125 % in one
// step, or dividing by 80, is 8 pixels narrower on a canvas 2^31 wide. Like
// every share of the width under 100 %, it fits an int.
inline int scoreBoxWidth(int width) {
    return static_cast<int>(static_cast<float>(width) * 4.17f / 100.0f * 1.25f);
}

// 3 % of the width in integers, the product first and in 64 bits: dividing
// first is a pixel short at 1366 wide, and 3 % in single precision drifts
// from it on canvases over 5 million pixels wide.
inline int boostTextInset(int width) { return wrapToInt(3 * std::int64_t{width} / 100); }

// Decimal digits with a minus sign when negative, no padding. Values under
// 100, as scores and boosts nearly always are, are spelled out here, at a
// fraction of the general conversion's cost.
inline std::string decimal(int value) {
    if (value >= 0 && value <= 9) return std::string(1, static_cast<char>('0' + value));
    if (value >= 10 && value <= 99)
        return std::string{static_cast<char>('0' + value / 10),
                           static_cast<char>('0' + value % 10)};
    return std::to_string(value);
}

// "M:SS" from the seconds left; the seconds field keeps the remainder's
// sign only where a tens digit does not take its place ("0:-5", "0:15" for
// -15). -1 means there is no clock.
inline void formatClock(int seconds, std::string& text) {
    if (seconds == -1) {
        text = "-1";
        return;
    }
    const int minutes = seconds / 60;
    const int remainder = seconds - 60 * minutes;
    const int magnitude = remainder < 0 ? -remainder : remainder;
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + 12, minutes).ptr;
    *end++ = ':';
    *end++ = magnitude >= 10 ? static_cast<char>('0' + magnitude / 10) : remainder < 0 ? '-' : '0';
    *end++ = static_cast<char>('0' + magnitude % 10);
    text.assign(buffer, end);
}

// Truncated, not floored: a text overhanging the left edge by half a pixel
// starts at 0, not -1.
inline Vector2 centredOn(Vector2 reference, Vector2F textSize) {
    return {truncToInt(static_cast<float>(reference.X) - textSize.X * 0.5f),
            truncToInt(static_cast<float>(reference.Y) - textSize.Y * 0.5f)};
}

// Low 8 bits of trunc(component * 255), as the host takes a byte.
inline unsigned char colorByte(float component) {
    return static_cast<unsigned char>(truncToInt(component * 255.0f));
}

}  // namespace overlay
