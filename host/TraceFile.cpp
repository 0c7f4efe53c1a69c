#include "TraceFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <sys/stat.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "Utf8Path.h"
#include "WriteAll.h"

namespace host {

namespace {

// The file a fatal-signal handler completes: the one open last.
std::atomic<TraceFile*> openTrace{nullptr};

#if defined(_WIN32)
int openForWriting(const std::string& path) {
    // Not inherited: a child process never holds the trace.
    return _wopen(pathFromUtf8(path).c_str(),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
int closeDescriptor(int descriptor) { return _close(descriptor); }
#else
int openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
int closeDescriptor(int descriptor) { return ::close(descriptor); }
#endif

}  // namespace

namespace {
// A batch is written once it holds this much.
constexpr std::size_t batchSize = std::size_t{1} << 20;
}  // namespace

TraceFile::~TraceFile() { close(); }

std::string TraceFile::open(const std::string& path) {
    close();
    problem_.clear();
    name_ = path == "-" ? "standard output" : path;
    if (path == "-") {
#if defined(_WIN32)
        _setmode(1, _O_BINARY);  // lines end in \n on every platform
#endif
        descriptor_ = 1;
        ownsDescriptor_ = false;
    } else {
        try {
            descriptor_ = openForWriting(path);
        } catch (const std::filesystem::filesystem_error&) {
            errno = EINVAL;  // not a name this platform can hold
            descriptor_ = -1;
        }
        if (descriptor_ < 0) return "cannot write " + name_ + ": " + std::strerror(errno);
        ownsDescriptor_ = true;
    }
    if (!batch_) batch_ = std::make_unique<char[]>(batchSize);
    batched_ = 0;
    installFatalSignalHandlers();
    openTrace = this;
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

void TraceFile::writeOut(const char* data, std::size_t size) {
    if (!problem_.empty()) return;  // the file is incomplete already
    if (!writeAll(descriptor_, data, size)) {
        problem_ = "cannot write " + name_ + ": " + std::strerror(errno);
    }
}

std::string TraceFile::close() {
    if (descriptor_ < 0) return problem_;
    flush();
    TraceFile* self = this;
    openTrace.compare_exchange_strong(self, nullptr);
    if (ownsDescriptor_ && closeDescriptor(descriptor_) != 0 && problem_.empty()) {
        problem_ = "cannot write " + name_ + ": " + std::strerror(errno);
    }
    descriptor_ = -1;
    return problem_;
}

// Runs inside a fatal-signal handler: writes the whole lines not yet written
// and nothing else; no allocation, no lock.
void TraceFile::writeOnFatalSignal() {
    TraceFile* file = openTrace.exchange(nullptr);
    if (!file || file->descriptor_ < 0) return;
    writeAll(file->descriptor_, file->batch_.get(), file->batched_.load(std::memory_order_acquire));
}

// ---------------------------------------------------------------------------------------------
// Fatal signals: write what is buffered, then die of the signal as before.

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGILL,  SIGFPE, SIGABRT,
#if !defined(_WIN32)
                                SIGBUS,  SIGTRAP, SIGSYS
#endif
};

void onFatalSignal(int signal) {
    TraceFile::writeOnFatalSignal();
    // Die of the signal as without the handler (a raised signal would
    // otherwise return to the code that raised it).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#if defined(_WIN32)
// Access violations and other hardware exceptions do not pass through
// signal() handlers: they end here when nothing else handles them.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS*) {
    TraceFile::writeOnFatalSignal();
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

}  // namespace

void TraceFile::installFatalSignalHandlers() {
    static const bool installed = [] {
#if defined(_WIN32)
        for (int signal : fatalSignals) std::signal(signal, onFatalSignal);
        SetUnhandledExceptionFilter(onUnhandledException);
#else
        // An overflowing stack leaves no room for the handler: it runs on its own.
        static char alternateStack[64 * 1024];
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : fatalSignals) sigaction(signal, &action, nullptr);
#endif
        return true;
    }();
    (void)installed;
}

}  // namespace host
