// The child's channel on POSIX: the ring in a memory file both map, a pipe
// each way for a doorbell, the child started with posix_spawn.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Channel.h"
#include "Library.h"
#include "Ring.h"

extern char** environ;

namespace host {

namespace {

// In the child, the channel is always at these descriptors.
constexpr int sharedFd = 3;
constexpr int readyFd = 4;  // the child rings: something to read
constexpr int spaceFd = 5;  // the parent rings: room to write
constexpr std::string_view childHandles = "3,4,5";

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

void ringBell(int descriptor) {
    const char bell = 0;
    // A full pipe holds a ring that has not been answered yet: enough.
    (void)!::write(descriptor, &bell, 1);
}

void silence(int descriptor) {
    char bells[64];
    while (::read(descriptor, bells, sizeof bells) > 0) {
    }
}

// Waits for the descriptor to be readable; returns false when its writer
// has closed it.
bool waitFor(int descriptor, std::chrono::milliseconds wait) {
    pollfd poll{descriptor, POLLIN, 0};
    return ::poll(&poll, 1, static_cast<int>(wait.count())) <= 0 || (poll.revents & POLLIN);
}

std::string describe(int status) {
    if (WIFEXITED(status))
        return "ended the process with status " + std::to_string(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    return "crashed: signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

}  // namespace

struct ChildProcess::Os {
    void* memory = nullptr;
    std::size_t size = 0;
    pid_t pid = -1;
    int ready = -1;  // read end
    int space = -1;  // write end

    ~Os() {
        if (memory) ::munmap(memory, size);
        if (ready >= 0) ::close(ready);
        if (space >= 0) ::close(space);
    }
};

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
    : os_(std::make_unique<Os>()) {
    Os& os = *os_;
    os.size = ring::sizeFor(options.input.size());
    const int shared = ::memfd_create("korvane-channel", MFD_CLOEXEC);
    if (shared < 0) cannotStart("shared memory", errno);
    const int sharedAbove = movedAbove(shared);
    if (::ftruncate(sharedAbove, static_cast<off_t>(os.size)) != 0) {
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
    os.memory = memory;
    header_->inputSize = options.input.size();
    if (!options.input.empty()) {
        std::memcpy(ring::inputBytesOf(header_), options.input.data(), options.input.size());
    }

    int ready[2];
    int space[2];
    if (::pipe2(ready, O_CLOEXEC | O_NONBLOCK) != 0) cannotStart("a pipe", errno);
    if (::pipe2(space, O_CLOEXEC | O_NONBLOCK) != 0) cannotStart("a pipe", errno);
    os.ready = movedAbove(ready[0]);
    const int readyWriter = movedAbove(ready[1]);
    const int spaceReader = movedAbove(space[0]);
    os.space = movedAbove(space[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sharedAbove, sharedFd);
    posix_spawn_file_actions_adddup2(&actions, readyWriter, readyFd);
    posix_spawn_file_actions_adddup2(&actions, spaceReader, spaceFd);
    if (options.outputToErrors) posix_spawn_file_actions_adddup2(&actions, 2, 1);

    const std::string program = programPath();
    std::vector<std::string> words{program, std::string(childOption), std::string(childHandles)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error =
        ::posix_spawn(&os.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sharedAbove);
    ::close(readyWriter);
    ::close(spaceReader);
    if (error != 0) cannotStart(program.c_str(), error);
}

ChildProcess::~ChildProcess() {
    if (!ended_) kill();
}

void ChildProcess::wakeChild() { ringBell(os_->space); }

bool ChildProcess::wait(std::chrono::milliseconds wait) {
    Os& os = *os_;
    if (ended_) return ring::unread(header_, ring::records) != 0;
    if (!ring::readerMaySleep(header_)) return true;
    // The child's end of the pipe closes when it ends: that wakes us too.
    const bool closed = !waitFor(os.ready, wait);
    header_->taken.readerAsleep.store(0);
    silence(os.ready);
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(os.pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == os.pid) {
        ended_ = true;
        end_ = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : 0, describe(status)};
    } else if (done < 0) {
        ended_ = true;
        end_ = {false, 0, std::string("could not be waited for: ") + std::strerror(errno)};
    } else if (closed) {
        // The child is closing down, or runs on as another program: the
        // pipe says nothing more, so its wait is a short sleep.
        ::usleep(1000);
    }
    return true;
}

void ChildProcess::kill() {
    if (ended_) return;
    ::kill(os_->pid, SIGKILL);
    int status = 0;
    while (::waitpid(os_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    end_ = {false, 0, describe(status)};
}

struct ParentChannel::Os {
    void* memory = nullptr;
    std::size_t size = 0;
    ~Os() {
        if (memory) ::munmap(memory, size);
    }
};

ParentChannel::ParentChannel(std::string_view handles) : os_(std::make_unique<Os>()) {
    struct stat status {};
    if (handles != childHandles || ::fstat(sharedFd, &status) != 0) {
        throw std::runtime_error("no channel to a parent process");
    }
    // Nothing this process starts may hold the channel, nor outlive its parent.
    for (int descriptor : {sharedFd, readyFd, spaceFd}) ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    os_->size = static_cast<std::size_t>(status.st_size);
    void* memory = ::mmap(nullptr, os_->size, PROT_READ | PROT_WRITE, MAP_SHARED, sharedFd, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("no channel to a parent process");
    os_->memory = memory;
    header_ = static_cast<ring::Header*>(memory);
}

ParentChannel::~ParentChannel() = default;

void ParentChannel::waitForSpace() {
    waitFor(spaceFd, std::chrono::milliseconds(50));
    silence(spaceFd);
}

void ParentChannel::wakeParent() { ringBell(readyFd); }

}  // namespace host
