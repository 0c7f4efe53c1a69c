#pragma once

// What a check tells of itself as it plays: the scenario it plays (what a
// failure's replay line runs) and its trace. The validator writes them as
// BASE.scenario and BASE.trace in its private folder; a check in a child
// process tells the validator through its channel.

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// "cannot write PATH: reason"
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CheckOutput {
public:
    virtual ~CheckOutput() = default;
    // The scenario's name in messages: BASE.scenario.
    virtual const std::string& scenarioName() const = 0;
    // Replaces the scenario and empties the trace.
    virtual void startScenario(std::string_view text) = 0;
    // A line of the trace. A failure to write it is kept for throwIfFailed:
    // the plugin may be in the middle of a call to the host.
    virtual void traceLine(std::string_view line) = 0;
    virtual void throwIfFailed() const {}
};

// The files themselves, in the validator's process.
class CheckFiles final : public CheckOutput {
public:
    explicit CheckFiles(const std::string& base);
    ~CheckFiles() override;
    CheckFiles(const CheckFiles&) = delete;
    CheckFiles& operator=(const CheckFiles&) = delete;

    const std::string& scenarioName() const override { return scenarioPath_; }
    const std::string& tracePath() const { return tracePath_; }
    // Throws WriteError.
    void startScenario(std::string_view text) override;
    void traceLine(std::string_view line) override;
    void throwIfFailed() const override;
    // Closes the trace; throws WriteError when any of it was not written.
    void finish();

    // The trace's last lines, for a failure's report.
    static constexpr std::size_t lastLinesKept = 20;
    const std::deque<std::string>& lastLines() const { return lastLines_; }

private:
    std::string scenarioPath_;
    std::string tracePath_;
    std::FILE* trace_ = nullptr;
    std::string failure_;
    std::deque<std::string> lastLines_;
};

}  // namespace host
