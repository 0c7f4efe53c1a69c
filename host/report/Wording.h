#pragma once

// Numbers as the page words them.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// "7,340": thousands set apart, as a reader counts them.
std::string grouped(std::int64_t number);

// "1 frame", "3,610 frames", "no frames".
std::string counted(std::int64_t number, std::string_view one, std::string_view many);

}  // namespace host
