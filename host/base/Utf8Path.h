#pragma once

// Paths named in scenarios and on the command line are UTF-8 text on every
// platform. A path made from plain chars would be read in the system's code
// page on Windows, so paths go through std::filesystem from UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Throws std::filesystem::filesystem_error where the platform cannot hold
// the text as a path (invalid UTF-8 on Windows).
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// With '/' between the parts, so that messages read the same everywhere.
inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace host
