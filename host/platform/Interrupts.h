#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break, closing the console,
// on Windows) as a run sees them: noted when they come, so that the run can
// write out what it has, then end as the signal would have ended it. Only a
// signal from outside the run is an interrupt: one this process sent itself,
// or one sent from the session of the plugin's child process, is the doing
// of the plugin it runs.

namespace host {

// From now on a first interrupt is noted; a second one ends the process at
// once, as without this.
void noteInterrupts();

// An interrupt that came from outside this process, as its signal number,
// or 0.
int interruptSignal();

// Such a signal that the plugin sent (this process to itself or its group,
// or a process of the plugin's session to this one), as its number, or 0.
int signalFromWithin();

// The session of the plugin's child process while it runs (0: none): a
// signal from it is the plugin's.
void notePluginSession(long session);

// "SIGINT", "SIGTERM", "SIGHUP".
const char* interruptName(int signal);

// Ends the process as the signal would have: 128 + its number to a shell.
[[noreturn]] void endAsInterrupted(int signal);

}  // namespace host
