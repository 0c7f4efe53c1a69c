#pragma once

// The processes a plugin starts, and theirs: none outlives the run that
// started them, wherever it went (a helper that left its group, a daemon).

namespace host {

// From now on the orphans of this process's descendants become its own
// children (POSIX: a child subreaper; Windows: a job object that every
// process started from here joins, and that ends them all when this
// process ends), so that none escapes endDescendants().
void adoptOrphans();

// Ends every process this one started, and every process they started,
// and waits until they are gone.
void endDescendants();

}  // namespace host
