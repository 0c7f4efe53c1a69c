// korvane-host: loads the plugin as the real host does, plays a scripted
// match, traces every call the plugin makes and paints frames to PNG; puts a
// plugin through the validator's checks.

#include <new>

#include "Commands.h"
#include "Failure.h"

int main(int argc, char** argv) {
    try {
        return host::runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        return host::couldNotRun("korvane-host: out of memory");
    }
}
