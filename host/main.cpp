// korvane-host: loads the plugin as the real host does, plays a scripted
// match, traces every call the plugin makes and paints frames to PNG.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "ChildMain.h"
#include "Escape.h"
#include "Fail.h"
#include "OutputFolder.h"
#include "Play.h"
#include "Validate.h"

namespace {

using host::fail;

const std::string usage =
    "usage: korvane-host [--trace FILE] [--frames DIR] [--report DIR] [--in-process] SCENARIO\n"
    "       " +
    std::string(host::validationSynopsis) +
    "\n"
    "       korvane-host --help\n"
    "\n"
    "  --trace FILE   write every call the plugin makes to FILE (- for standard output)\n"
    "  --frames DIR   write the PNG files of 'frame' commands into DIR (default: here)\n"
    "  --report DIR   write DIR/index.html, a page of the run step by step, and its pictures\n"
    "  --in-process   run the plugin in this process, not a child, for a debugger\n"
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

// Frames written over the report's page or pictures, or pictures over
// frames, would show one run's files as another's.
std::string overlapProblem(const host::PlayOptions& options) {
    if (options.reportDirectory.empty()) return {};
    const bool framesGiven = !options.framesDirectory.empty();
    switch (
        host::placementOf(framesGiven ? options.framesDirectory : ".", options.reportDirectory)) {
    case host::Placement::Same: return "the frames folder and the report folder are one folder";
    case host::Placement::Inside: return "the frames folder lies inside the report folder";
    case host::Placement::Around:
        // The current folder holds the report in it as any other folder:
        // frames never go into it.
        if (framesGiven) return "the report folder lies inside the frames folder";
        return {};
    case host::Placement::Apart: return {};
    }
    return {};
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
        if (host::startedAsChild(argc, argv)) return host::runAsChild(argc, argv);
        if (host::wantsValidation(argc, argv)) return host::validate(argc, argv);

        host::PlayOptions options;
        options.outputWasClosed = outputWasClosed;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--help") return print(usage + "\n");
            if (argument == "--in-process") {
                options.inProcess = true;
            } else if (argument == "--trace" || argument == "--frames" || argument == "--report") {
                const std::string needs =
                    std::string(argument) +
                    (argument == "--trace" ? " needs a file name" : " needs a folder name");
                if (i + 1 == argc || *argv[i + 1] == '\0') return fail(needs);
                (argument == "--trace"    ? options.tracePath
                 : argument == "--frames" ? options.framesDirectory
                                          : options.reportDirectory) = argv[++i];
            } else if (argument.size() > 1 && argument[0] == '-') {
                return fail("unknown option " + host::echoed(argument) + "\n" + usage);
            } else if (options.scenarioPath.empty()) {
                options.scenarioPath = argument;
            } else {
                return fail(usage);
            }
        }
        if (options.scenarioPath.empty()) return fail(usage);
        if (const std::string problem = overlapProblem(options); !problem.empty()) {
            return fail(problem + "\n" + usage);
        }
        return host::play(options);
    } catch (const std::bad_alloc&) {
        return fail("korvane-host: out of memory");
    }
}
