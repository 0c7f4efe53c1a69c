// The demo's build of korvane-host plays scenarios: the validator is left
// out, so that the first picture waits for less to compile. Asked for, it
// says so, and where the full build comes from.

#include "Checks.h"
#include "Failure.h"
#include "Validate.h"

namespace host {

namespace {

int absent() {
    return couldNotRun(
        "this korvane-host is the demo's build, without the validator; ./scripts/build.sh builds "
        "the full one");
}

}  // namespace

int validate(ValidateOptions) { return absent(); }

int checkAsChild(ParentChannel&, const std::vector<std::string_view>&) { return absent(); }

int probeAsChild(ParentChannel&, const std::vector<std::string_view>&) { return absent(); }

// Every name passes the command line, so that --validate says what is missing.
const Check* findCheck(std::string_view) {
    static const Check any{};
    return &any;
}

}  // namespace host
