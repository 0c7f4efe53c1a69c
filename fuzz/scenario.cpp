// Fuzz target "scenario": any bytes given to the scenario parser give either
// commands or a ScenarioError whose message starts with "FILE:LINE: " and
// names a line of the input; never a crash, another exception or a hang.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Scenario.h"

namespace {

const std::string fileName = "fuzz.scenario";

[[noreturn]] void abortWith(const std::string& what) {
    std::fprintf(stderr, "scenario: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const auto lineCount = static_cast<long>(std::count(source.begin(), source.end(), '\n')) + 1;
    try {
        for (const host::Command& command : host::parseScenario(source, fileName)) {
            if (command.line < 1 || command.line > lineCount || command.text.empty()) {
                abortWith("a command with line " + std::to_string(command.line) + " and text \"" +
                          command.text + "\"");
            }
        }
    } catch (const host::ScenarioError& error) {
        std::string_view message = error.what();
        long line = 0;
        const std::string prefix = fileName + ":";
        if (message.starts_with(prefix)) {
            message.remove_prefix(prefix.size());
            auto [end, failure] =
                std::from_chars(message.data(), message.data() + message.size(), line);
            message.remove_prefix(static_cast<std::size_t>(end - message.data()));
            if (failure == std::errc() && line >= 1 && line <= lineCount &&
                message.starts_with(": ")) {
                return 0;
            }
        }
        abortWith(std::string("a message that does not name FILE:LINE: ") + error.what());
    }
    return 0;
}
