// The child's channel on POSIX: the ring in a sealed memory file both map,
// futexes in it for doorbells (the child writes no descriptor the plugin
// may have closed and reused), the child started with posix_spawn in a
// session of its own, its standard output and error through pipes the
// parent hands on.

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "Channel.h"
#include "Descendants.h"
#include "FatalSignals.h"
#include "File.h"
#include "Library.h"
#include "Ring.h"

extern char** environ;

namespace host {

namespace {

// In the child, the channel's memory file is at this descriptor until it is
// mapped.
constexpr int sharedFd = 3;
constexpr std::string_view childHandles = "3";

// What the parent hands on of the child's output at each wait: enough to
// keep a chatty plugin going, not so much that its output holds up the run.
constexpr std::size_t outputBurst = std::size_t{1} << 20;

[[noreturn]] void cannotStart(const char* what, int error) {
    throw std::runtime_error(std::string("cannot start a child process: ") + what + ": " +
                             std::strerror(error));
}

// Moved above the descriptors the child's channel takes, so that placing
// one there never overwrites another.
int movedAbove(int descriptor) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
    ::close(descriptor);
    if (moved < 0) cannotStart("a descriptor", errno);
    return moved;
}

// The doorbells: a futex on a word of the shared memory, shared between
// the processes (not FUTEX_PRIVATE).
void sleepOn(std::atomic<std::uint32_t>& word, std::chrono::milliseconds wait) {
    const timespec timeout{static_cast<time_t>(wait.count() / 1000),
                           static_cast<long>(wait.count() % 1000) * 1000000};
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, 1, &timeout, nullptr,
              0);
}

void wake(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr,
              nullptr, 0);
}

ChildEnd describe(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        const std::string status = std::to_string(info.si_status);
        return {true, info.si_status, "ended the process with status " + status,
                "ended the process at exit with status " + status};
    }
    const std::string signal = describeSignal(info.si_status);
    if (isCrashSignal(info.si_status)) {
        return {false, 0, "crashed: " + signal, "crashed at exit: " + signal};
    }
    return {false, 0, "ended the process with " + signal,
            "ended the process at exit with " + signal};
}

// Hands on at most LIMIT bytes of what a child printed to DESCRIPTOR.
void handOnOutput(int from, int to, std::size_t limit) {
    char buffer[1 << 16];
    while (limit > 0) {
        const ssize_t size = ::read(from, buffer, std::min(sizeof buffer, limit));
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) return;  // nothing more now, or nobody left to write
        // The plugin's output: a reader of it that went away ends nothing.
        (void)writeAll(to, buffer, static_cast<std::size_t>(size));
        limit -= static_cast<std::size_t>(size);
    }
}

}  // namespace

struct ChildProcess::Os {
    void* memory = nullptr;
    std::size_t size = 0;
    pid_t pid = -1;
    // Rings the parent's doorbell as the child ends, which nothing left in
    // the child can do: a wait ends with the child as with its word.
    std::thread watcher;
    std::atomic<bool> seenEnded{false};
    // The read ends of the pipes of the child's output and errors, and
    // where each goes (one pipe takes both when its output goes to errors).
    int output = -1;
    int outputTo = 1;
    int errors = -1;

    ~Os() {
        if (watcher.joinable()) watcher.join();
        if (memory) ::munmap(memory, size);
        if (output >= 0) ::close(output);
        if (errors >= 0) ::close(errors);
    }

    void handOn(std::size_t limit) const {
        if (output >= 0) handOnOutput(output, outputTo, limit);
        if (errors >= 0) handOnOutput(errors, 2, limit);
    }

    // The child has ended, or is to end now (and is not yet reaped, so
    // that its id is still its group's): its group goes with it.
    void endGroup() const {
        ::kill(pid, SIGKILL);
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
};

namespace {

// A pipe for the child's output: the read end the parent's, never
// blocking, the write end placed at TARGET in the child.
int outputPipe(posix_spawn_file_actions_t& actions, std::initializer_list<int> targets,
               std::vector<int>& writeEnds) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) cannotStart("a pipe", errno);
    const int reader = movedAbove(ends[0]);
    const int writer = movedAbove(ends[1]);
    ::fcntl(reader, F_SETFL, O_NONBLOCK);
    // Room for a burst of output, so that a chatty plugin seldom waits.
    ::fcntl(reader, F_SETPIPE_SZ, static_cast<int>(outputBurst));
    for (int target : targets) posix_spawn_file_actions_adddup2(&actions, writer, target);
    writeEnds.push_back(writer);
    return reader;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
    : os_(std::make_unique<Os>()) {
    Os& os = *os_;
    os.size = ring::sizeFor(options.input.size());
    const int shared = ::memfd_create("korvane-channel", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (shared < 0) cannotStart("shared memory", errno);
    const int sharedAbove = movedAbove(shared);
    // Sealed at its size: a child that shrank it would make the parent's
    // reads of its mapping fault.
    if (::ftruncate(sharedAbove, static_cast<off_t>(os.size)) != 0 ||
        ::fcntl(sharedAbove, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        const int error = errno;
        ::close(sharedAbove);
        cannotStart("shared memory", error);
    }
    void* memory = ::mmap(nullptr, os.size, PROT_READ | PROT_WRITE, MAP_SHARED, sharedAbove, 0);
    if (memory == MAP_FAILED) {
        const int error = errno;
        ::close(sharedAbove);
        cannotStart("shared memory", error);
    }
    header_ = new (memory) ring::Header{};
    reader_ = ring::Reader(header_);
    os.memory = memory;
    header_->inputSize = options.input.size();
    if (!options.input.empty()) {
        std::memcpy(ring::inputBytesOf(header_), options.input.data(), options.input.size());
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sharedAbove, sharedFd);
    std::vector<int> writeEnds;
    if (options.outputToErrors) {
        os.errors = outputPipe(actions, {1, 2}, writeEnds);
    } else {
        os.output = outputPipe(actions, {1}, writeEnds);
        os.errors = outputPipe(actions, {2}, writeEnds);
    }
    // A session of its own: its processes are a group to end together, a
    // signal the plugin sends its group stays there, and the terminal's
    // interrupts go to this process alone, which ends the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

    const std::string program = programPath();
    std::vector<std::string> words{program, std::string(childOption), std::string(childHandles)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error =
        ::posix_spawn(&os.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sharedAbove);
    for (int writer : writeEnds) ::close(writer);
    if (error != 0) cannotStart(program.c_str(), error);
    os.watcher = std::thread([&os, header = header_] {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(os.pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        os.seenEnded = true;
        header->taken.readerAsleep.store(0);
        wake(header->taken.readerAsleep);
    });
}

ChildProcess::~ChildProcess() {
    if (!ended_) kill();
    // Whatever left the group: every process the child started, and theirs.
    endDescendants();
    // What they printed before they ended; nobody is left to print more.
    os_->handOn(outputBurst);
}

void ChildProcess::wakeChild() { wake(header_->written.writerAsleep); }

bool ChildProcess::wait(std::chrono::milliseconds wait) {
    Os& os = *os_;
    if (ended_) return reader_.unread(ring::records) != 0;
    // The watcher's end comes before the doorbell it clears: either this
    // sees it, or the doorbell is cleared after it was set to sleep.
    if (reader_.maySleep() && !os.seenEnded) sleepOn(header_->taken.readerAsleep, wait);
    header_->taken.readerAsleep.store(0);
    os.handOn(outputBurst);
    siginfo_t info{};
    int found = 0;
    do {
        found = ::waitid(P_PID, static_cast<id_t>(os.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (found < 0 && errno == EINTR);
    if (found == 0 && info.si_pid == os.pid) {
        ended_ = true;
        end_ = describe(info);
        os.endGroup();
        os.handOn(outputBurst);
    } else if (found < 0) {
        ended_ = true;
        const std::string how = std::string("could not be waited for: ") + std::strerror(errno);
        end_ = {false, 0, how, how};
    }
    return true;
}

void ChildProcess::kill() {
    if (ended_) return;
    siginfo_t info{};
    info.si_code = CLD_KILLED;
    info.si_status = SIGKILL;
    end_ = describe(info);
    ended_ = true;
    os_->endGroup();
}

struct ParentChannel::Os {
    pid_t parent = 0;
};

ParentChannel::ParentChannel(std::string_view handles) : os_(std::make_unique<Os>()) {
    struct stat status {};
    if (handles != childHandles || ::fstat(sharedFd, &status) != 0 ||
        static_cast<std::size_t>(status.st_size) < ring::sizeFor(0)) {
        throw std::runtime_error("no channel to a parent process");
    }
    // Nothing outlives its parent: a child whose parent has gone ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    os_->parent = ::getppid();
    const auto size = static_cast<std::size_t>(status.st_size);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, sharedFd, 0);
    // Mapped, the descriptor is the plugin's to reuse: nothing here uses it again.
    ::close(sharedFd);
    if (memory == MAP_FAILED) throw std::runtime_error("no channel to a parent process");
    header_ = static_cast<ring::Header*>(memory);
    if (ring::sizeFor(header_->inputSize) != size) {
        throw std::runtime_error("no channel to a parent process");
    }
    input_.assign(ring::inputOf(header_));
    alarmHeader_ = header_;
    pthread_atfork(nullptr, nullptr, [] { forkedCopy_ = true; });
}

ParentChannel::~ParentChannel() = default;

void ParentChannel::waitForSpace() {
    sleepOn(header_->written.writerAsleep, std::chrono::milliseconds(50));
    // A parent that has gone will never make room: the child ends rather
    // than wait on (a fork's copy has no parent-death signal).
    if (::getppid() != os_->parent) ::_exit(2);
}

void ParentChannel::wakeParent() { wake(header_->taken.readerAsleep); }

void ParentChannel::endNow(int status) { ::_exit(status); }

}  // namespace host
