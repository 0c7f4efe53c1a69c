#pragma once

// UTF-8 as the host reads it in scenario texts, messages and reports.

#include <cstddef>
#include <string_view>

namespace host {

// The length of the well-formed UTF-8 character at the start of text, its
// code point in code; 0 when there is none: a stray or missing continuation
// byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short.
std::size_t decodeUtf8(std::string_view text, char32_t& code);

// Whether the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

}  // namespace host
