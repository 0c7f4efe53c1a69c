#pragma once

// The trace written to a file (or standard output), a batch of whole lines
// at a time. Should the process die of a fatal signal while it holds lines
// not yet written (a plugin crashing in a run inside this process), a
// handler writes them first, so the file is complete up to the crash. A
// plugin in this process may close the file's descriptor and open one of
// its own under its number: the descriptor is checked before each write,
// so that nothing lands in the plugin's file.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "File.h"

namespace host {

class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates or truncates PATH ("-" is standard output). Returns "cannot
    // write PATH: reason", or an empty text.
    std::string open(const std::string& path);
    bool isOpen() const { return descriptor_ >= 0; }

    // Takes one line, without its newline.
    void write(std::string_view line);
    // Takes whole lines, each with its newline.
    void writeLines(std::string_view lines);

    // Writes the rest and closes the file. Returns the first failure as
    // "cannot write PATH: reason", or an empty text.
    std::string close();

    // The first failure so far, or an empty text.
    const std::string& problem() const { return problem_; }

    // For the fatal-signal handlers: writes the lines not yet written of the
    // file open last.
    static void writeOnFatalSignal();

private:
    void flush();
    void writeOut(const char* data, std::size_t size);
    // Whether the descriptor is still the file opened.
    bool stillOurs() const;

    std::string name_;
    int descriptor_ = -1;
    std::optional<FileIdentity> identity_;  // of the file opened
    bool ownsDescriptor_ = false;
    std::string problem_;
    // Whole lines not yet written. Never reallocated, so that a signal
    // handler may read it: a line too long for the room left goes out on
    // its own.
    std::unique_ptr<char[]> batch_;
    std::atomic<std::size_t> batched_{0};
};

}  // namespace host
