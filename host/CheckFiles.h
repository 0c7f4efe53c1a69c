#pragma once

// The files a check writes in the validator's private folder: BASE.scenario,
// the scenario it plays (what a failure's replay line runs), and BASE.trace,
// written a line at a time and flushed, so that a crash or a hang of the
// plugin leaves it complete up to that moment.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// "cannot write PATH: reason"
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CheckFiles {
public:
    explicit CheckFiles(std::string base);
    ~CheckFiles();
    CheckFiles(const CheckFiles&) = delete;
    CheckFiles& operator=(const CheckFiles&) = delete;

    std::string scenarioPath() const { return base_ + ".scenario"; }
    std::string tracePath() const { return base_ + ".trace"; }

    // Replaces the scenario file and empties the trace. Throws WriteError.
    void startScenario(std::string_view text);
    // Appends a line to the trace. A failure is kept for throwIfFailed: the
    // plugin may be in the middle of a call to the host.
    void traceLine(std::string_view line);
    void throwIfFailed() const;
    // Closes the trace; throws WriteError when any of it was not written.
    void finish();

private:
    std::string base_;
    std::FILE* trace_ = nullptr;
    std::string failure_;
};

}  // namespace host
