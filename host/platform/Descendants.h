#pragma once

// The processes a plugin starts, and theirs: none outlives the run that
// started them, wherever it went (a helper that left its group, a daemon).

namespace host {

// From now on the orphans of this process's descendants become its own
// children (POSIX: a child subreaper), so that none escapes
// endDescendants(). Windows needs nothing: each child runs in a job object
// that ends with it.
void adoptOrphans();

// Ends every process this one started, and every process they started,
// and waits until they are gone. (POSIX; on Windows a child's job object
// does it.)
void endDescendants();

}  // namespace host
