#include "TraceFile.h"

#include <cerrno>
#include <cstring>

#include "FatalSignals.h"
#include "Failure.h"
#include "File.h"

namespace host {

namespace {

// The file a fatal-signal handler completes: the one open last.
std::atomic<TraceFile*> openTrace{nullptr};

// A batch is written once it holds this much.
constexpr std::size_t batchSize = std::size_t{1} << 20;

}  // namespace

TraceFile::~TraceFile() { close(); }

std::string TraceFile::open(const std::string& path) {
    close();
    problem_.clear();
    name_ = path == "-" ? "standard output" : path;
    if (path == "-") {
        descriptor_ = 1;
        ownsDescriptor_ = false;
    } else {
        descriptor_ = openForWriting(path);
        if (descriptor_ < 0) return cannotWrite(name_);
        ownsDescriptor_ = true;
    }
    identity_ = identityOfOpen(descriptor_);
    if (!batch_) batch_ = std::make_unique<char[]>(batchSize);
    batched_ = 0;
    openTrace = this;
    onFatalSignal(writeOnFatalSignal);
    return {};
}

void TraceFile::write(std::string_view line) {
    std::size_t batched = batched_.load(std::memory_order_relaxed);
    if (batched + line.size() + 1 > batchSize) {
        flush();
        batched = 0;
        if (line.size() + 1 > batchSize) {
            writeOut(line.data(), line.size());
            writeOut("\n", 1);
            return;
        }
    }
    std::memcpy(batch_.get() + batched, line.data(), line.size());
    batch_[batched + line.size()] = '\n';
    batched_.store(batched + line.size() + 1, std::memory_order_release);
}

void TraceFile::writeLines(std::string_view lines) {
    const std::size_t batched = batched_.load(std::memory_order_relaxed);
    // A large piece goes out as it is rather than through the batch.
    if (batched + lines.size() <= batchSize && lines.size() < batchSize / 16) {
        std::memcpy(batch_.get() + batched, lines.data(), lines.size());
        batched_.store(batched + lines.size(), std::memory_order_release);
        return;
    }
    flush();
    writeOut(lines.data(), lines.size());
}

void TraceFile::flush() {
    const std::size_t batched = batched_.load(std::memory_order_relaxed);
    batched_.store(0, std::memory_order_release);
    writeOut(batch_.get(), batched);
}

bool TraceFile::stillOurs() const { return identityOfOpen(descriptor_) == identity_; }

void TraceFile::writeOut(const char* data, std::size_t size) {
    if (!problem_.empty() || size == 0) return;  // the file is incomplete already
    if (!stillOurs()) {
        problem_ = cannotWrite(name_, descriptorTaken);
    } else if (!writeAll(descriptor_, data, size)) {
        problem_ = cannotWrite(name_);
    }
}

std::string TraceFile::close() {
    if (descriptor_ < 0) return problem_;
    flush();
    TraceFile* self = this;
    openTrace.compare_exchange_strong(self, nullptr);
    // A descriptor the plugin took over is the plugin's to close.
    if (ownsDescriptor_ && stillOurs() && closeFile(descriptor_) != 0 && problem_.empty()) {
        problem_ = cannotWrite(name_);
    }
    descriptor_ = -1;
    return problem_;
}

// Runs inside a fatal-signal handler: writes the whole lines not yet written
// and nothing else; no allocation, no lock.
void TraceFile::writeOnFatalSignal() {
    TraceFile* file = openTrace.exchange(nullptr);
    if (!file || file->descriptor_ < 0 || !file->stillOurs()) return;
    writeAll(file->descriptor_, file->batch_.get(), file->batched_.load(std::memory_order_acquire));
}

}  // namespace host
