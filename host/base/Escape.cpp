/*
 * Turns untrusted or odd text into a form fit for messages, one decoded character at a time. The
 * public functions all end in one walk, which is steered by a TextForm: a table of two callbacks
 * and a flag. The message functions differ only in which form they pass, whether they add quotes
 * and whether they first cut the text on a character boundary.
 */
#include "Escape.h"

#include <algorithm>
#include <cstdio>

#include "Utf8.h"

namespace host {

namespace {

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
            // A bad byte is consumed alone, so the walk moves on and can pick up a good character
            // right after it.
            if (form.escapesBadBytes) {
                appendFormatted(out, "\\x%02X", static_cast<unsigned char>(text[0]));
            } else {
                out += text[0];
            }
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
        // A bad byte decodes to length 0; counting it as 1 keeps the loop moving. With maxBytes
        // 80, 79 ASCII bytes and then a two-byte character give 81, so the result is 79.
        const std::size_t length = std::max<std::size_t>(decodeUtf8(text.substr(end), code), 1);
        if (end + length > maxBytes) break;
        end += length;
    }
    return end;
}

namespace {

// Quotes and backslashes escaped as in a JSON string.
std::string_view quotedForm(char32_t code) {
    if (code == '"') return "\\\"";
    if (code == '\\') return "\\\\";
    return traceShortForm(code);
}

bool escapesNothingMore(char32_t) { return false; }

// Texts in messages, as the trace writes texts: bytes that are not UTF-8 as
// they are.
constexpr TextForm quotedText = {quotedForm, escapesNothingMore, false};
constexpr TextForm bareText = {traceShortForm, escapesNothingMore, false};

std::string echoedBetween(std::string_view quote, std::string_view text, const TextForm& form) {
    // The limit counts bytes before escaping, so the text shown may be longer than 80.
    const std::size_t shown = wholeCharactersWithin(text, 80);
    std::string out(quote);
    appendShown(out, text.substr(0, shown), form);
    out += quote;
    if (shown < text.size()) out += "...";
    return out;
}

}  // namespace

std::string echoed(std::string_view text) { return echoedBetween("\"", text, quotedText); }

std::string echoedPath(std::string_view path) { return echoedBetween("", path, bareText); }

std::string escapedBare(std::string_view text) {
    std::string out;
    appendShown(out, text, bareText);
    return out;
}

}  // namespace host
