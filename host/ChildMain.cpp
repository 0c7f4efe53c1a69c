/*
 * Recognises a child's command line and runs it: argv[2] opens the channel to the parent, and
 * everything from argv[3] on goes to playAsChild or validateAsChild, whose result is the exit
 * status.
 */
#include "ChildMain.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Channel.h"
#include "Fail.h"
#include "Interrupts.h"
#include "Play.h"
#include "Validate.h"

namespace host {

bool startedAsChild(int argc, char** argv) { return argc > 1 && argv[1] == childOption; }

int runAsChild(int argc, char** argv) {
    // Interrupts are the parent's to handle: it ends the child.
    ignoreInterrupts();
    if (argc < 4) return fail("a child process needs its channel and a command");
    // Optional so that a throwing constructor is caught below while the channel itself outlives
    // the try block.
    std::optional<ParentChannel> channel;
    try {
        channel.emplace(argv[2]);
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }
    // Starts at the command, so arguments[0] exists: argc is at least 4 here.
    const std::vector<std::string_view> arguments(argv + 3, argv + argc);
    if (arguments[0] == "play") return playAsChild(*channel, arguments);
    return validateAsChild(*channel, arguments);
}

}  // namespace host
