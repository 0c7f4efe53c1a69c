/*
 * Builds the text of trace lines and sends the two kinds that are not calls, markers and notes, to
 * the sink. Text values are quoted and escaped, while a marker's command and a note's text go out
 * as given.
 */
#include "Trace.h"

#include <charconv>
#include <cstdio>

namespace sim {

void appendJson(std::string& line, std::string_view text) {
    line += '"';
    for (char c : text) {
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\b': line += "\\b"; break;
        case '\f': line += "\\f"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
            // The cast matters where char is signed: a byte of 0x80 or more would be negative
            // there and count as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                line += escaped;
            } else {
                line += c;
            }
        }
    }
    line += '"';
}

void appendValue(std::string& line, float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    line.append(buffer, result.ptr);
}

void Trace::marker(int lineNumber, std::string_view command) {
    // Calling an empty std::function throws, so this test has to come before sink_ is used.
    if (!on()) return;
    std::string line = "# " + std::to_string(lineNumber) + ": ";
    line += command;
    sink_(line);
}

void Trace::note(std::string_view text) {
    if (!on()) return;
    std::string line = "## ";
    line += text;
    sink_(line);
}

}  // namespace sim
