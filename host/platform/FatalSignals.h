#pragma once

// The last thing a process does when it dies of a fatal signal (a crash, an
// abort; on Windows also an access violation or another hardware
// exception): a handler that writes what must not be lost, then lets the
// process die as it would have; and, once a run is over, a handler that
// says the plugin crashed at exit.

#include <string>

namespace host {

// From now on a fatal signal first calls `beforeDying` (once, from the
// handler: no allocation, no lock). Installed once for the process.
void onFatalSignal(void (*beforeDying)());

// From now on a fatal signal ends the process with exit status 2 and
// "PREFIX signal 6 (Aborted)" (on Windows an exception's code) on standard
// error: what the plugin's code does after the run (static destructors,
// exit handlers, threads still running) is the plugin's, not the host's.
void onFatalSignalAtExit(const std::string& prefix);

// Whether the signal tells of a program's fault (a crash, an abort) rather
// than of being ended. (POSIX: on Windows a crash ends a process with an
// exception's code.)
bool isCrashSignal(int signal);

// "signal 6 (Aborted)"
std::string describeSignal(int signal);

}  // namespace host
