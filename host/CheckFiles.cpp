/*
 * Writes a check's scenario in one go and its trace line by line. startScenario opens the trace
 * that traceLine then appends to. A failed flush of the trace is kept in failure_ and thrown
 * later, by throwIfFailed, finish or the next startScenario.
 */
#include "CheckFiles.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string cannotWrite(const std::string& path) {
    return "cannot write " + path + ": " + std::strerror(errno);
}

}  // namespace

CheckFiles::CheckFiles(std::string base) : base_(std::move(base)) {}

CheckFiles::~CheckFiles() {
    if (trace_) std::fclose(trace_);
}

void CheckFiles::startScenario(std::string_view text) {
    const std::string path = scenarioPath();
    std::FILE* scenario = std::fopen(path.c_str(), "wb");
    if (!scenario) throw WriteError(cannotWrite(path));
    const bool written = std::fwrite(text.data(), 1, text.size(), scenario) == text.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // flushes, so a full disk may show only here.
    if (std::fclose(scenario) != 0 || !written) throw WriteError(cannotWrite(path));

    throwIfFailed();
    if (trace_) std::fclose(trace_);
    trace_ = std::fopen(tracePath().c_str(), "wb");
    if (!trace_) throw WriteError(cannotWrite(tracePath()));
}

void CheckFiles::traceLine(std::string_view line) {
    // The first failure stays: later lines are dropped and cannot replace its reason.
    if (!trace_ || !failure_.empty()) return;
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
    if (std::fflush(trace_) != 0) failure_ = cannotWrite(tracePath());
}

void CheckFiles::throwIfFailed() const {
    if (!failure_.empty()) throw WriteError(failure_);
}

void CheckFiles::finish() {
    throwIfFailed();
    if (!trace_) return;
    const int closed = std::fclose(trace_);
    // Cleared before the throw, or the destructor would close the same file again.
    trace_ = nullptr;
    if (closed != 0) throw WriteError(cannotWrite(tracePath()));
}

}  // namespace host
