/*
 * Decodes UTF-8 strictly, one character per call; isUtf8 repeats that step until the text ends or
 * a character is refused.
 */
#include "Utf8.h"

namespace host {

std::size_t decodeUtf8(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty, since its first byte is read unchecked. When 0 is returned, code
    // may hold a partial value.
    const unsigned char first = byte(0);
    std::size_t length = 0;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Indexed by length, this refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that
    // three bytes must reach. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and passes.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, code);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

}  // namespace host
