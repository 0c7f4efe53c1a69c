#pragma once

// The trace written to a file (or standard output). The trace hands over its
// lines a batch at a time; if the process dies of a fatal signal (a plugin
// that crashes or aborts), a handler first writes the lines not yet handed
// over, so the file is complete up to the crash.

#include <string>

#include "Trace.h"

namespace host {

class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates or truncates PATH ("-" is standard output) and takes the
    // trace's lines from now on. Returns "cannot write PATH: reason", or an
    // empty text.
    std::string open(const std::string& path, sim::Trace& trace);

    // Writes the rest of the trace and closes the file. Returns the first
    // failure as "cannot write PATH: reason", or an empty text.
    std::string close();

    // The first failure so far, or an empty text: a run stops on it.
    const std::string& problem() const { return problem_; }

    // For the fatal-signal handlers: writes the lines not yet written of the
    // file open last.
    static void writeOnFatalSignal();

private:
    void write(std::string_view lines);
    static void installFatalSignalHandlers();

    std::string name_;
    int descriptor_ = -1;
    bool ownsDescriptor_ = false;
    sim::Trace* trace_ = nullptr;
    std::string problem_;
};

}  // namespace host
