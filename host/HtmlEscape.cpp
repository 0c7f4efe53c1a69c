/*
 * Escapes text for HTML, both between tags and inside quoted attributes. ASCII goes through the
 * switch, where markup characters become entities and control characters visible backslash codes.
 * Longer UTF-8 characters are copied whole, except for the control characters among them, and
 * bytes that do not decode are shown in hex.
 */
#include "HtmlEscape.h"

#include <cstdint>
#include <cstdio>

#include "Utf8.h"

namespace host {

namespace {

// Both formats are given values below 256 and write at most six characters, so eight bytes hold
// them and the final zero.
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
            char32_t code = 0;
            const std::size_t length = decodeUtf8(text.substr(i), code);
            if (length == 0) {
                appendCode(html, "\\x%02X", c);
                // Moves on by one byte only, so a valid character right after a bad byte is kept.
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
            // 0x7F is the one ASCII control character above the printable range.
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
