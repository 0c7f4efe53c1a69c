#pragma once

// The child's side of this program: "PROGRAM --child HANDLES COMMAND ...",
// started by a run or a validator check of the same program. Any program
// built on the host starts with it, so that it can be its own child.

namespace host {

bool startedAsChild(int argc, char** argv);

// Runs the child's command; returns its exit status.
int runAsChild(int argc, char** argv);

}  // namespace host
