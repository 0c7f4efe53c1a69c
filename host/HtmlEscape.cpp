#include "HtmlEscape.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// The length of the valid UTF-8 sequence at text[i] (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return length;
}

void appendCode(std::string& html, const char* format, unsigned value) {
    char code[8];
    std::snprintf(code, sizeof code, format, value);
    html += code;
}

}  // namespace

void appendEscaped(std::string& html, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                appendCode(html, "\\x%02X", c);
                ++i;
            } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                // U+0080 to U+009F: control characters too.
                appendCode(html, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
                i += 2;
            } else {
                html.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        case '\b': html += "\\b"; break;
        case '\f': html += "\\f"; break;
        case '\n': html += "\\n"; break;
        case '\r': html += "\\r"; break;
        case '\t': html += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                appendCode(html, "\\u%04x", c);
            } else {
                html += static_cast<char>(c);
            }
        }
        ++i;
    }
}

std::string escapeHtml(std::string_view text) {
    std::string html;
    appendEscaped(html, text);
    return html;
}

}  // namespace host
