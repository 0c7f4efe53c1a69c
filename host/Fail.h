#pragma once

#include <cstdio>
#include <string_view>

namespace host {

// Reports why korvane-host cannot go on: the message and a newline on
// standard error. Returns the exit status of a run that could not run, 2.
inline int fail(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    return 2;
}

}  // namespace host
