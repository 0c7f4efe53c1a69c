#pragma once

// Texts the tests read and make: a file's bytes, a text many times over, a
// scenario line.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// The file's bytes as they are; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The scenario line that loads the library at path.
inline std::string loadLine(std::string_view library) {
    return "load " + std::string(library) + "\n";
}
