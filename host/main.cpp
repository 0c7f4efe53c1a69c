// korvane-host: loads the plugin as the real host does, plays a scripted
// match, traces every call the plugin makes and paints frames to PNG.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "Fail.h"
#include "Host.h"
#include "Report.h"
#include "Scenario.h"
#include "TraceFile.h"
#include "Validate.h"

namespace {

using host::fail;

const std::string usage =
    "usage: korvane-host [--trace FILE] [--frames DIR] [--report DIR] SCENARIO\n"
    "       " +
    std::string(host::validationSynopsis) +
    "\n"
    "       korvane-host --help\n"
    "\n"
    "  --trace FILE   write every call the plugin makes to FILE (- for standard output)\n"
    "  --frames DIR   write the PNG files of 'frame' commands into DIR (default: here)\n"
    "  --report DIR   write DIR/index.html, a page of the run step by step, and its pictures\n"
    "Exit status: 0 ran and every expect held, 1 an expect failed, 2 could not run.";

// Standard input, output and error closed at start are opened on the null
// device, so that no file the host opens takes their place. Returns whether
// standard output was closed: a trace sent there cannot be written.
bool reopenClosedStandardStreams() {
    bool outputWasClosed = false;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
#if defined(_WIN32)
        const bool closed = _get_osfhandle(descriptor) == -1;
        if (closed) {
            std::FILE* stream = descriptor == 0 ? stdin : descriptor == 1 ? stdout : stderr;
            std::freopen("NUL", descriptor == 0 ? "rb" : "wb", stream);
        }
#else
        const bool closed = fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
        // The lowest free descriptor is this one.
        if (closed) ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
#endif
        outputWasClosed = outputWasClosed || (closed && descriptor == 1);
    }
    return outputWasClosed;
}

// Writes a text to standard output; exit status 0, or 2 when it cannot.
int print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool outputWasClosed = reopenClosedStandardStreams();
#if defined(_WIN32)
    // Lines end in \n on every platform, messages and help included.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A reader that goes away is a failed write, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        if (host::wantsValidation(argc, argv)) return host::validate(argc, argv);

        std::string tracePath;
        std::string framesDirectory;
        std::string reportDirectory;
        std::string scenarioPath;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--help") return print(usage + "\n");
            if (argument == "--trace" || argument == "--frames" || argument == "--report") {
                if (i + 1 == argc) {
                    return fail(std::string(argument) + (argument == "--trace"
                                                             ? " needs a file name"
                                                             : " needs a folder name"));
                }
                (argument == "--trace"    ? tracePath
                 : argument == "--frames" ? framesDirectory
                                          : reportDirectory) = argv[++i];
            } else if (argument.size() > 1 && argument[0] == '-') {
                return fail("unknown option " + host::echoed(argument) + "\n" + usage);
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
        // Nothing runs: the message, and the report's page saying so.
        auto refuse = [&report](const std::string& message) {
            if (!report) return fail(message);
            report->scenarioRefused(message);
            const std::string problem = report->write(2, 0);
            return fail(message + (problem.empty() ? "" : "\n" + problem));
        };

        std::vector<host::Command> commands;
        try {
            commands = host::readScenario(scenarioPath);
        } catch (const host::ScenarioError& error) {
            return refuse(error.what());
        }

        host::Host host;
        host::TraceFile trace;  // closed before the host's world goes
        host.frames = host::OutputFolder(framesDirectory);
        host.frames.keep(scenarioPath, "the scenario");
        if (!tracePath.empty()) {
            if (tracePath == "-" && outputWasClosed) {
                return refuse("cannot write standard output: " + std::string(std::strerror(EBADF)));
            }
            if (tracePath != "-" && host::sameFile(tracePath, scenarioPath)) {
                return refuse("cannot write " + tracePath + ": it is the scenario");
            }
            const std::string problem = trace.open(tracePath, host.world.trace);
            if (!problem.empty()) return refuse(problem);
            if (tracePath != "-") host.frames.keep(tracePath, "the trace");
            host.traceFile = &trace;
        }
        if (report) {
            report->keep(scenarioPath, "the scenario");
            if (!tracePath.empty() && tracePath != "-") report->keep(tracePath, "the trace");
            report->follow(host.world.trace);
            host.report = &*report;
        }

        std::string errors;
        int status = host.run(commands, scenarioPath, errors);
        host.unload();
        // The trace may fail as it is written out at the end: the run has not
        // stopped on it then.
        const std::string traceProblem = trace.close();
        if (!traceProblem.empty() && errors.find(traceProblem) == std::string::npos) {
            errors += traceProblem + "\n";
            status = 2;
            if (report) report->outputFailed(traceProblem);
        }
        if (report) {
            const std::string problem = report->write(status, commands.size());
            if (!problem.empty()) {
                errors += problem + "\n";
                status = 2;
            }
        }
        std::fputs(errors.c_str(), stderr);
        return status;
    } catch (const std::bad_alloc&) {
        return fail("korvane-host: out of memory");
    }
}
