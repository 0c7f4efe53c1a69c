#pragma once

// The last thing a process does when it dies of a fatal signal (a crash, an
// abort; on Windows also an access violation or another hardware
// exception): a handler that writes what must not be lost, then lets the
// process die as it would have.

namespace host {

// From now on a fatal signal first calls `beforeDying` (once, from the
// handler: no allocation, no lock). Installed once for the process.
void onFatalSignal(void (*beforeDying)());

}  // namespace host
