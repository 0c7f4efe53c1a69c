/*
 * Turns a stream of bytes into scenario text, one command to a line. Every decision takes bytes
 * from the same Choices, so the order of draws is part of the result: adding, removing or moving
 * one changes what follows for a given seed. The helpers mix tables of notable values with raw
 * ones, and randomLine picks a command and lets them fill in its arguments. Running out of bytes
 * is no error, as the remaining draws give 0.
 */
#include "RandomScenario.h"

#include <bit>
#include <climits>
#include <limits>
#include <utility>

#include "PluginNames.h"
#include "Trace.h"
#include "World.h"

namespace host {

// Each round gives eight bytes, lowest first by shifting, so the machine's byte order plays no
// part. A smaller count gives a prefix of what a larger one gives.
Choices Choices::seeded(std::uint64_t seed, std::size_t count) {
    // splitmix64: the same bytes from the same seed on every platform.
    std::vector<std::uint8_t> bytes(count);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t z = state += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The second test cuts the last round short when count is not a multiple of eight.
        for (std::size_t k = 0; k < 8 && i + k < count; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(z >> (8 * k));
        }
    }
    return Choices(std::move(bytes));
}

// The first byte drawn becomes the highest. With only 1 and 2 left, the result is 0x01020000.
std::uint32_t Choices::word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return value;
}

// Small ranges cost one byte and larger ones four, so resizing a table past 256 entries would
// shift all later draws. The remainder favours low results slightly: for 26, the first 22 come up
// 10 times in 256 and the last four 9 times.
std::size_t Choices::below(std::size_t n) { return (n <= 256 ? byte() : word()) % n; }

std::string jsonQuoted(std::string_view text) {
    std::string out;
    sim::appendJson(out, text);
    return out;
}

// Random lines. Each statement takes at most one choice outside a condition,
// so that every compiler draws them in the same order and a seed gives the
// same scenario everywhere.
namespace {

// One time in four, up to seven raw bytes, which may include quotes, line breaks and zeros;
// callers quote the result before it joins a line.
std::string randomText(Choices& choices) {
    if (choices.below(4) != 0) return std::string(choices.pick(ambiguousSettingTexts));
    std::string text(choices.below(8), '\0');
    for (char& c : text) c = static_cast<char>(choices.byte());
    return text;
}

int randomInt(Choices& choices) {
    constexpr int notable[] = {0,   1,    -1, 2,   9,   59,  60,      61,      65,          300,
                               600, 3600, -5, -15, -60, -61, INT_MAX, INT_MIN, INT_MIN + 1, -75};
    if (choices.below(4) != 0) return choices.pick(notable);
    return static_cast<int>(choices.word());
}

float randomFloat(Choices& choices) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    constexpr float notable[] = {0.0f,   -0.0f,  1.0f,       0.5f,  0.335f, 0.999f,
                                 0.81f,  0.8f,   0.11f,      0.1f,  -1.0f,  2.0f,
                                 1e30f,  -1e30f, 3.4028235e38f, 1e-45f, 21474836.0f, 21474838.0f,
                                 inf,    -inf,   std::numeric_limits<float>::quiet_NaN()};
    // clang-format on
    if (choices.below(4) != 0) return choices.pick(notable);
    // Any bit pattern can come out, including NaNs and subnormals, which a range of numbers would
    // hardly reach.
    return std::bit_cast<float>(choices.word());
}

// Canvas widths and heights around the places where the layout changes.
int randomLength(Choices& choices) {
    constexpr int notable[] = {0,   1,    2,    200,  201,  274,  275,  306,   307,
                               768, 1000, 1080, 1366, 1500, 1920, 2000, 16383, 16384};
    if (choices.below(2) != 0) return choices.pick(notable);
    // The range exceeds 256, so this takes four bytes and covers 0 to 16384 inclusive.
    return static_cast<int>(choices.below(16385));
}

// Mostly the first few indexes and numbers, sometimes any of 0 to 255.
std::size_t randomTeamIndex(Choices& choices) {
    return choices.below(4) != 0 ? choices.below(3) : choices.byte();
}

std::string randomEvent(Choices& choices) {
    if (choices.below(4) != 0) return std::string(choices.pick(matchEvents).name);
    // Near misses as well as strangers: one differs from a followed event only in case, another
    // only by a trailing space.
    constexpr std::string_view unknown[] = {
        "",
        "Function TAGame.Car_TA.OnJump",
        "function gameevent_soccar_ta.active.startround",
        "Function GameEvent_Soccar_TA.Active.StartRound ",
    };
    return choices.below(2) != 0 ? std::string(choices.pick(unknown)) : randomText(choices);
}

std::string randomSetting(Choices& choices) {
    std::string name(settingName);
    if (choices.below(4) == 0) {
        constexpr std::string_view others[] = {sim::hudVariable, "other_setting"};
        name = choices.below(2) != 0 ? std::string(choices.pick(others)) : randomText(choices);
    }
    // The name is drawn before the value. Half the values are arbitrary text, and "1" and "0"
    // share the other half.
    const std::string value =
        choices.below(2) != 0 ? (choices.below(2) != 0 ? "1" : "0") : randomText(choices);
    return "cvar " + jsonQuoted(name) + " " + jsonQuoted(value);
}

std::string randomServerChange(Choices& choices) {
    std::string line = choices.below(2) != 0 ? "server local" : "server online";
    switch (choices.below(6)) {
    case 0: return line + " null";
    case 1: return line + " seconds " + std::to_string(randomInt(choices));
    case 2: return line + (choices.below(2) != 0 ? " teams null" : " teams empty");
    case 3:
        if (choices.below(5) == 0) return line + " player null";
        return line + " player " + std::to_string(randomTeamIndex(choices));
    // Covers two of the six results, so team changes come up twice as often as the others; each
    // optional part has its own draw, and they keep this order.
    default:
        line += " team " + std::to_string(randomTeamIndex(choices));
        if (choices.below(2) != 0) line += " num " + std::to_string(randomTeamIndex(choices));
        if (choices.below(2) != 0) line += " score " + std::to_string(randomInt(choices));
        if (choices.below(2) != 0) {
            line += " color";
            for (int i = 0; i < 4; ++i) {
                line += ' ';
                sim::appendValue(line, randomFloat(choices));
            }
        }
        return line;
    }
}

enum class Kind { Frame, Event, Setting, Game, Server, Car, Canvas, Load, Unload };

// How often each kind comes up: frames, events and settings drive the plugin.
constexpr Kind deck[] = {
    Kind::Frame,   Kind::Frame,   Kind::Frame,   Kind::Frame, Kind::Frame,  Kind::Frame,
    Kind::Event,   Kind::Event,   Kind::Event,   Kind::Event, Kind::Event,  Kind::Setting,
    Kind::Setting, Kind::Setting, Kind::Setting, Kind::Game,  Kind::Game,   Kind::Server,
    Kind::Server,  Kind::Server,  Kind::Server,  Kind::Car,   Kind::Canvas, Kind::Load,
    Kind::Load,    Kind::Unload,
};

std::string randomLine(Choices& choices) {
    // A 0 picks a frame, the first in the deck. If the last byte is 6 it picks an event, and the
    // zeros that follow complete it as an event with an empty name.
    switch (choices.pick(deck)) {
    case Kind::Frame: return "frame";
    case Kind::Event: return "event " + jsonQuoted(randomEvent(choices));
    case Kind::Setting: return randomSetting(choices);
    case Kind::Game: {
        const std::string what = choices.below(2) != 0 ? "ingame" : "online";
        return what + (choices.below(2) != 0 ? " on" : " off");
    }
    case Kind::Server: return randomServerChange(choices);
    case Kind::Car:
        switch (choices.below(4)) {
        case 0: return "car none";
        case 1: return "car noboost";
        default: {
            std::string line = "car boost ";
            sim::appendValue(line, randomFloat(choices));
            return line;
        }
        }
    case Kind::Canvas: {
        // Drawn in a statement of its own, since the operands of + have no fixed order and the
        // height might otherwise be drawn first.
        const int width = randomLength(choices);
        return "canvas " + std::to_string(width) + " " + std::to_string(randomLength(choices));
    }
    case Kind::Load: return "load";
    case Kind::Unload: return "unload";
    }
    return "frame";
}

}  // namespace

// The end is tested only between lines, so a line once begun is always completed. Each line takes
// at least one byte, so the loop ends however large maxLines is; with no bytes the text is empty.
std::string randomScenario(Choices& choices, std::size_t maxLines) {
    std::string text;
    for (std::size_t i = 0; i < maxLines && !choices.done(); ++i)
        text += randomLine(choices) + "\n";
    return text;
}

}  // namespace host
