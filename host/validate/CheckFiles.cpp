/*
 * Keeps a check's scenario and trace in two files that share a base path, plus the trace's last
 * lines in memory. startScenario opens the trace, traceLine appends to it and finish closes it. A
 * failed trace write stays in failure_ until throwIfFailed, startScenario or finish throws it.
 */
#include "CheckFiles.h"

#include "Failure.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {}  // namespace

CheckFiles::CheckFiles(const std::string& base)
    : scenarioPath_(base + ".scenario"), tracePath_(base + ".trace") {}

CheckFiles::~CheckFiles() {
    if (trace_) std::fclose(trace_);
}

void CheckFiles::startScenario(std::string_view text) {
    std::FILE* scenario = std::fopen(scenarioPath_.c_str(), "wb");
    if (!scenario) throw WriteError(cannotWrite(scenarioPath_));
    const bool written = std::fwrite(text.data(), 1, text.size(), scenario) == text.size();
    // fclose comes first in the condition, so the file is closed even after a short write.
    if (std::fclose(scenario) != 0 || !written) throw WriteError(cannotWrite(scenarioPath_));

    throwIfFailed();
    if (trace_) std::fclose(trace_);
    trace_ = std::fopen(tracePath_.c_str(), "wb");
    if (!trace_) throw WriteError(cannotWrite(tracePath_));
    lastLines_.clear();
}

void CheckFiles::traceLine(std::string_view line) {
    if (lastLines_.size() == lastLinesKept) lastLines_.pop_front();
    lastLines_.emplace_back(line);
    // After the first failure the file gets nothing more, but lastLines_ still does.
    if (!trace_ || !failure_.empty()) return;
    if (std::fwrite(line.data(), 1, line.size(), trace_) != line.size() ||
        std::fputc('\n', trace_) == EOF) {
        failure_ = cannotWrite(tracePath_);
    }
}

void CheckFiles::throwIfFailed() const {
    if (!failure_.empty()) throw WriteError(failure_);
}

void CheckFiles::finish() {
    throwIfFailed();
    if (!trace_) return;
    const int closed = std::fclose(trace_);
    // Cleared before the throw, so the destructor cannot close it twice.
    trace_ = nullptr;
    if (closed != 0) throw WriteError(cannotWrite(tracePath_));
}

}  // namespace host
