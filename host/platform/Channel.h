#pragma once

// A child process of this program and the one-way channel through which it
// tells its parent what it does: memory both share, holding two lanes of
// bytes, one for records and one for lines of text. What the child has
// written stays readable however the child ends (a crash, an exit of any
// status, a kill), so the parent can hand on every byte written before the
// end, then say how it ended.
//
// The child runs someone else's plugin, which may do anything a process
// can: the parent reads the channel as untrusted input (ring::Reader), and
// no process the child starts outlives it or holds the parent's standard
// output or error (the child's pass through the parent).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Ring.h"

namespace host {

// How a child process ended.
struct ChildEnd {
    bool exited = false;  // by exit() and the like, with `status`; otherwise by a signal
    long long status = 0;
    std::string how;        // "ended the process with status 0", "crashed: signal 11 (...)"
    std::string howAtExit;  // the same after its last word: "crashed at exit: signal 6 (...)"
};

// The option that starts the child's side of this program: "--child HANDLES ...".
inline constexpr std::string_view childOption = "--child";

class ChildProcess {
public:
    struct Options {
        // Shared with the child for it to read (ParentChannel::input()).
        std::string_view input;
        // The child's standard output goes where standard error goes: the
        // parent's standard output carries something else.
        bool outputToErrors = false;
    };

    // Starts this program as "PROGRAM --child HANDLES ARGUMENTS...", in a
    // process group of its own. Throws std::runtime_error "cannot start a
    // child process: reason".
    ChildProcess(const std::vector<std::string>& arguments, const Options& options);
    // A child still running is killed, and so is every process it started.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits at most `wait` for the child to write or end, handing on what
    // it printed meanwhile. Returns false once it has ended and all its
    // records have been taken.
    bool wait(std::chrono::milliseconds wait);
    // Appends the records written since the last call to `out`. Throws
    // ring::Damaged.
    void takeRecords(std::string& out);
    // Hands the lines written up to the position `end` (a count of the
    // lane's bytes, at most all written) to `use`, in pieces. Once the child
    // has ended, an end of UINT64_MAX takes all it wrote. Throws
    // ring::Damaged.
    void takeLines(std::uint64_t end, const std::function<void(std::string_view)>& use);
    // Hands on the lines that precede any record still to come, when no
    // record waits to be taken: lines the child writes between two records
    // must not wait for the next one. Throws ring::Damaged.
    void takeLinesBeforeNextRecord(const std::function<void(std::string_view)>& use);
    // The bytes of lines the child has written so far. Throws ring::Damaged.
    std::uint64_t linesWritten() { return reader_.written(ring::lines); }
    // The alarm the child's process raised (ParentChannel::raiseAlarm), or
    // an empty text.
    std::string alarm() const { return reader_.alarm(); }
    // Ends the child at once, whatever it does; what it wrote stays readable.
    void kill();
    // How the child ended, once wait() returned false.
    const ChildEnd& end() const { return end_; }

    struct Os;  // the platform's handles

private:
    // The platform's doorbell: room to write.
    void wakeChild();
    // Hands the lines taken last to `use` and empties them.
    void handOn(const std::function<void(std::string_view)>& use);

    std::unique_ptr<Os> os_;
    ring::Header* header_ = nullptr;
    ring::Reader reader_;
    std::string lines_;  // taken out of the shared memory, to be handed on
    ChildEnd end_;
    bool ended_ = false;
    bool gatheredTaken_ = false;
};

// The child's end of the channel.
class ParentChannel {
public:
    // HANDLES as the parent placed them after "--child". Throws
    // std::runtime_error when they name no channel.
    // One a process: the channel stays mapped until the process ends, for
    // an alarm raised by a thread still running then.
    explicit ParentChannel(std::string_view handles);
    ~ParentChannel();
    ParentChannel(const ParentChannel&) = delete;
    ParentChannel& operator=(const ParentChannel&) = delete;

    // What the parent handed over, copied before anything else runs.
    std::string_view input() const { return input_; }
    // Hand a record, or a line (its newline added), to the parent, waiting
    // while the lane is full. Once they return, the bytes reach the parent
    // whatever this process does next. A copy of this process made by a
    // fork (a plugin's daemon()) is not the process the parent started and
    // ends at its first write: only that one speaks for the run.
    void writeRecord(std::string_view record);
    void writeLine(std::string_view line);
    // How many bytes of lines were written: a record tells its place among
    // the lines so.
    std::uint64_t linesWritten() const;

    // Raises the channel's alarm, once, from any thread: the parent hears
    // it even when this process's own thread never writes again (it may be
    // stuck in a plugin's call). Does nothing without a channel.
    static void raiseAlarm(std::string_view text);

    // Ends this process at once with STATUS, running nothing more: no exit
    // handler, no static destructor of a library still loaded (on Windows no
    // DLL's detach).
    [[noreturn]] static void endNow(int status);

    struct Os;

private:
    // The platform's waits and doorbell.
    void waitForSpace();
    void wakeParent();
    void endIfForkedCopy() const {
        if (forkedCopy_) [[unlikely]]
            endNow(2);
    }

    std::unique_ptr<Os> os_;
    ring::Header* header_ = nullptr;
    ring::WriterCursor cursors_[ring::laneCount];
    std::string input_;
    // Set in the copy a fork makes of this process (POSIX).
    static inline bool forkedCopy_ = false;
    static inline std::atomic<ring::Header*> alarmHeader_{nullptr};
};

}  // namespace host
