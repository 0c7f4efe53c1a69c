#pragma once

// What a run of a scenario tells whoever follows it: the trace's lines, each
// command as it starts and ends, the plugin loaded, what each frame drew. The
// host runner reports to one observer; the outputs of a run (trace file,
// frames, report page) follow it directly, or through the records of the
// child process that runs the scenario.

#include <cstdint>
#include <string>
#include <string_view>

#include "Drawing.h"
#include "Scenario.h"

namespace host {

// A command as a step of the run.
struct Step {
    std::int64_t line = 0;
    Op op = Op::Unload;
    std::string_view text;       // as written
    std::string_view frameName;  // a frame's file name, if it has one
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Each line of the trace, without its newline, when the run is traced.
    virtual void traceLine(std::string_view) {}
    virtual void stepStarted(const Step&) {}
    // The step ran: an expect's failure, or an empty text.
    virtual void stepEnded(std::string_view /*failure*/) {}
    // The step could not run to its end, and nothing after it runs.
    virtual void stepStopped(std::string_view /*reason*/) {}
    // The step ran but broke a rule its judge holds it to (Host.h), and
    // nothing after it runs.
    virtual void ruleBroken(std::string_view /*rule*/) {}
    // After the last command: the host unloads the plugin still loaded.
    virtual void shutdownStarted() {}
    virtual void pluginLoaded(std::string_view /*name*/, std::string_view /*version*/) {}
    // What the step's frame drew, for whoever paints it. May throw
    // OutputError, which stops the run.
    virtual void frameDrawn(const sim::Drawing&) {}
    // Asked after each command: why the run must stop now (its output
    // failed, it was interrupted), or an empty text.
    virtual std::string checkpoint() { return {}; }
};

}  // namespace host
