#pragma once

// A scenario run in a child process of this program, both sides of it. The
// child runs the scenario on a host of its own and tells everything through
// its channel: the trace's lines, then records of each step, the plugin,
// the frames, and last its verdict. The parent replays it all to its own
// follower, and says how the child ended when it ended without its verdict.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Channel.h"
#include "Host.h"
#include "RunObserver.h"

namespace host {

// The parent's observer of a run in a child.
class RunFollower : public RunObserver {
public:
    // The trace's lines as the channel hands them on: whole lines, each
    // with its newline, in pieces cut anywhere.
    virtual void traceText(std::string_view text) = 0;
    // Whether the lines before each step must be handed on before it; else
    // they come in large pieces, and always before a stop.
    virtual bool linesBeforeEachStep() const = 0;
    // The run went to its end, but the plugin's process did not end well
    // after it (what the plugin's code does at exit is part of its run):
    // the run fails.
    virtual void stoppedAfterRun(std::string_view reason) = 0;
};

// How long a parent waits for its child's word before it looks again.
inline constexpr std::chrono::milliseconds pollWait{20};
// After its verdict a child has this long to end before it is ended.
inline constexpr std::chrono::seconds endAfterVerdict{10};

// Why a child's run stops when what it left in the channel cannot be what
// the host wrote: "the plugin's process wrote over the host's channel (WHAT)".
std::string wroteOverTheChannel(std::string_view what);

// While no verdict came: why a child's run stops when its process raised
// its alarm (the plugin called the host from another thread; the child's
// own thread may never say it, waiting on a lock the stray thread holds).
// Else an empty text, the lines before the next record handed to USE.
// Throws ring::Damaged for an alarm no run raises.
std::string strayCallElseLines(ChildProcess& child,
                               const std::function<void(std::string_view)>& use);

// How a child ended after its verdict, as the reason its run fails, or an
// empty text when it ended as it should (status 0). KILLED: it was ended
// for not ending in time.
std::string endAfterVerdictOf(const ChildEnd& end, bool pluginSeen, bool killed);

// The trace's text as a child's channel hands it on, in pieces cut
// anywhere, made whole lines again: the whole lines of a piece go on at
// once, each with its newline; the unfinished end waits for the next piece.
// A line never finished never goes on.
class WholeLines {
public:
    template <class Use>
    void take(std::string_view piece, Use use) {
        const std::size_t end = piece.rfind('\n');
        if (end == std::string_view::npos) {
            unfinished_ += piece;
            return;
        }
        if (unfinished_.empty()) {
            use(piece.substr(0, end + 1));
        } else {
            unfinished_ += piece.substr(0, end + 1);
            use(std::string_view(unfinished_));
        }
        unfinished_.assign(piece.substr(end + 1));
    }

private:
    std::string unfinished_;
};

// Calls use(line) for each line of LINES, without its newline.
template <class Use>
void forEachLine(std::string_view lines, Use use) {
    for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos;) {
        use(lines.substr(0, end));
        lines.remove_prefix(end + 1);
    }
}

struct ChildRunOptions {
    std::string scenarioPath;     // as messages name it
    bool traced = false;          // the trace's lines are wanted
    bool everyDrawing = false;    // every frame's drawing is wanted, not only a named one's
    bool outputToErrors = false;  // the parent's standard output carries the trace
    double timeLimit = 0;         // seconds after which the run stops; 0: none
    bool judged = false;          // the validator's rules judge each command
};

// Runs the scenario SOURCE in a child. Returns the exit status; the follower
// hears every step, and why the run stopped when it stopped. Throws
// std::runtime_error when no child process can be started.
int runInChild(const ChildRunOptions& options, std::string_view source, RunFollower& follower);

// The child's side: runs the scenario its parent shares, judged by the
// judge JUDGING makes when the parent asks for it. ARGUMENTS as runInChild
// starts it ("play ..."), after the channel's handles.
int runAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments,
               JudgeMaker judging);

// The first of the child's arguments.
inline constexpr std::string_view playCommand = "play";

}  // namespace host
