/*
 * Makes text readable by escaping it one UTF-8 character at a time. A TextForm sets what differs
 * between uses: whether bad bytes are escaped, which characters have a form of their own and which
 * others to escape. wholeCharactersWithin decodes the same way to find where text can be cut.
 */
#include "Escape.h"

#include <algorithm>
#include <cstdio>

#include "Utf8.h"

namespace host {

namespace {

// Invisible marks that change the direction of the text around them.
bool isFormatCharacter(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void appendFormatted(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

}  // namespace

void appendShown(std::string& out, std::string_view text, const TextForm& form) {
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, code);
        if (length == 0) {
            if (form.escapesBadBytes) {
                appendFormatted(out, "\\x%02X", static_cast<unsigned char>(text[0]));
            } else {
                out += text[0];
            }
            // Only one byte is skipped, so decoding picks up again at the next valid character.
            text.remove_prefix(1);
            continue;
        }
        const std::string_view own = form.ownForm(code);
        if (!own.empty()) {
            out += own;
        } else if (code < 0x20 || isFormatCharacter(code) || form.alsoEscapes(code)) {
            appendFormatted(out, "\\u%04x", code);
        } else {
            out.append(text, 0, length);
        }
        text.remove_prefix(length);
    }
}

// Empty means no short form, which is also how appendShown reads an ownForm result.
std::string_view traceShortForm(char32_t code) {
    switch (code) {
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
    }
}

std::size_t wholeCharactersWithin(std::string_view text, std::size_t maxBytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        char32_t code = 0;
        // A bad byte counts as a character of one byte, which also keeps the loop moving. With a
        // limit of 2, "aé" (1 + 2 bytes) is cut after the a.
        const std::size_t length = std::max<std::size_t>(decodeUtf8(text.substr(end), code), 1);
        if (end + length > maxBytes) break;
        end += length;
    }
    return end;
}

}  // namespace host
