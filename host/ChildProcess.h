#pragma once

// A program run as a child process with a time limit, on POSIX and Windows:
// the validator runs each check in one, so that a crash or a hang of the
// plugin ends that check alone.

#include <string>
#include <vector>

namespace host {

struct ChildEnd {
    // Error: it could not be started or waited for.
    enum class Kind { Exited, Crashed, TimedOut, Error };
    Kind kind = Kind::Error;
    long long status = 0;     // when it exited
    std::string description;  // how it crashed, or the error
    double seconds = 0;       // how long it ran
};

// Runs the program arguments[0] and waits at most timeLimit seconds for it;
// a child still running then is killed.
ChildEnd runChild(const std::vector<std::string>& arguments, double timeLimit);

}  // namespace host
