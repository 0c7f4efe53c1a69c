#pragma once

#include <string>
#include <string_view>

namespace host {

// Appends text as HTML character data that shows exactly what the bytes
// say and can never become markup: & < > " ' as entities, control
// characters as in the trace (\n, \u0001), C1 controls and the
// bidirectional and invisible format characters as \uXXXX, every byte that
// is not part of valid UTF-8 as \xNN. Safe in element content and in quoted
// attributes.
void appendEscaped(std::string& html, std::string_view text);

std::string escapeHtml(std::string_view text);

}  // namespace host
