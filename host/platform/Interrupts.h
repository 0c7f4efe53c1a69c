#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break, closing the console,
// on Windows) as a run sees them: noted when they come, so that the run can
// write out what it has, then end as the signal would have ended it. Only a
// signal from outside this process is an interrupt: one it sent itself is
// the doing of the plugin it runs.

namespace host {

// From now on a first interrupt is noted; a second one ends the process at
// once, as without this.
void noteInterrupts();

// An interrupt that came from outside this process, as its signal number,
// or 0.
int interruptSignal();

// Such a signal that this process sent itself (to itself or its group), as
// its number, or 0.
int signalFromWithin();

// "SIGINT", "SIGTERM", "SIGHUP".
const char* interruptName(int signal);

// Ends the process as the signal would have: 128 + its number to a shell.
[[noreturn]] void endAsInterrupted(int signal);

}  // namespace host
