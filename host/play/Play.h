#pragma once

// korvane-host [--trace FILE] [--frames DIR] [--report DIR] [--in-process]
// SCENARIO: plays a scenario. The scenario is parsed first, then the
// outputs are fixed (the trace opened, the folders made and held), then the
// scenario runs in a child process of this program while this one writes
// what it is told: the trace, the frames, the report page. However the
// child ends, this process says how, and only a child that sends its
// verdict has run the scenario to its end.

#include <string>
#include <string_view>
#include <vector>

#include "Chart.h"
#include "Host.h"

namespace host {

struct PlayOptions {
    std::string scenarioPath;
    std::string tracePath;        // empty: no trace; "-": standard output
    std::string framesDirectory;  // empty: the current folder
    std::string reportDirectory;  // empty: no report
    // The scenario runs in this process, for a debugger to follow.
    bool inProcess = false;
    // Standard output was closed when the program started: a trace sent
    // there cannot be written.
    bool outputWasClosed = false;
    // What the page says above the run, such as the check it replays.
    std::string preface;
    // The validator's check the run replays, when it failed: why, and what
    // it measured; the page's outcome is its failure.
    std::string failedCheck;
    std::string checkFailure;
    std::vector<Chart> charts;
    // Makes the judge that holds each command to the check's rules, as the
    // check did; none for a plain run.
    JudgeMaker judging = nullptr;
    // A run in a child stops after this many seconds; 0: it may take any time.
    double timeLimit = 0;
};

// Plays the scenario. Prints every message to standard error as "FILE:LINE:
// message"; returns the exit status (0 every expect held, 1 one failed, 2
// the run could not be done or completed). Interrupted, it writes what it
// has and ends the process as the signal would.
int play(const PlayOptions& options);

// The validator's replay of a check: plays the scenario for its page alone,
// printing nothing. Returns "cannot write PATH: reason" when the page could
// not be written, or an empty text.
std::string replayPage(const PlayOptions& options);

}  // namespace host
