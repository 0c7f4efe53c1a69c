/*
 * Words the host's failures and prints them on standard error, where couldNotRun pairs the message
 * with exit status 2.
 */
#include "Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

void say(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

int couldNotRun(std::string_view message) {
    say(message);
    return 2;
}

std::string cannotWrite(std::string_view path, std::string_view reason) {
    return "cannot write " + std::string(path) + ": " + std::string(reason);
}

// Reads errno at the time of the call, so call it before anything else that may change errno.
std::string cannotWrite(std::string_view path) { return cannotWrite(path, std::strerror(errno)); }

std::string secondsText(double seconds, const char* format) {
    char text[32];
    // The format must take exactly one double; 1.5 with "%.2f" gives "1.50", and longer results
    // are cut to 31 characters.
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

}  // namespace host
