// korvane-host: loads the plugin as the real host does, plays a scripted
// match, traces every call the plugin makes and paints frames to PNG.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "Host.h"
#include "Report.h"
#include "Scenario.h"
#include "Validate.h"

namespace {

constexpr const char* usage =
    "usage: korvane-host [--trace FILE] [--frames DIR] [--report DIR] SCENARIO\n"
    "       korvane-host --validate [--seed N] [--check NAME] [--list] [PLUGIN]\n";

int fail(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (host::wantsValidation(argc, argv)) return host::validate(argc, argv);
    std::string tracePath;
    std::string framesDirectory;
    std::string reportDirectory;
    std::string scenarioPath;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument == "--trace" || argument == "--frames") && i + 1 < argc) {
            (argument == "--trace" ? tracePath : framesDirectory) = argv[++i];
        } else if (argument == "--report" && i + 1 < argc) {
            reportDirectory = argv[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return fail("unknown option " + argument + "\n" + usage);
        } else if (scenarioPath.empty()) {
            scenarioPath = argument;
        } else {
            return fail(usage);
        }
    }
    if (scenarioPath.empty()) return fail(usage);

    // The page of the run, written also when the run stops or cannot start.
    std::optional<host::Report> report;
    if (!reportDirectory.empty()) report.emplace(reportDirectory, scenarioPath);

    std::vector<host::Command> commands;
    try {
        commands = host::readScenario(scenarioPath);
    } catch (const host::ScenarioError& error) {
        if (report) report->scenarioRefused(error.what());
        const std::string problem = report ? report->write(2, 0) : "";
        return fail(std::string(error.what()) + "\n" + (problem.empty() ? "" : problem + "\n"));
    }

    std::FILE* trace = nullptr;
    if (tracePath == "-") {
        trace = stdout;
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n on every platform
#endif
    } else if (!tracePath.empty()) {
        trace = std::fopen(tracePath.c_str(), "wb");
        if (!trace) return fail("cannot write the trace to " + tracePath + "\n");
    }

    int status = 0;
    std::string errors;
    {
        host::Host host;
        host.framesDirectory = framesDirectory;
        if (trace) {
            host.world.trace.setSink([trace](std::string_view line) {
                std::fwrite(line.data(), 1, line.size(), trace);
                std::fputc('\n', trace);
                std::fflush(trace);
            });
        }
        if (report) {
            report->follow(host.world.trace);
            host.report = &*report;
        }
        status = host.run(commands, scenarioPath, errors);
    }
    if (report) {
        const std::string problem = report->write(status, commands.size());
        if (!problem.empty()) {
            errors += problem + "\n";
            status = 2;
        }
    }
    std::fputs(errors.c_str(), stderr);
    if (trace && trace != stdout) std::fclose(trace);
    return status;
}
