#pragma once

// Standard input, output and error as korvane-host needs them before it does
// anything else.

namespace host {

// Opens the standard streams that are closed on the null device, so that no
// file the host opens takes their place; writes them in binary, so that
// lines end in \n on every platform; and makes a reader that goes away, or
// a file-size limit, a failed write rather than a reason to die. Returns
// whether standard output was closed: a trace sent there cannot be written.
bool prepareStandardStreams();

// Whether standard error is a terminal, where a person may watch a run.
bool errorsGoToATerminal();

}  // namespace host
