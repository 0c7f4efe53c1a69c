#pragma once

// A number read from a command-line word: the whole word, in decimal, or
// nothing (no blanks, nothing after it, no sign where the type has none).

#include <charconv>
#include <string_view>
#include <system_error>

namespace host {

template <class Number>
bool readNumber(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace host
