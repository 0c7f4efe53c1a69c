#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "StandardStreams.h"

namespace host {

bool prepareStandardStreams() {
    bool outputWasClosed = false;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        const bool closed = ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
        // The lowest free descriptor is this one.
        if (closed) ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        outputWasClosed = outputWasClosed || (closed && descriptor == 1);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (a plugin in this process may set one) makes a
    // write fail, to be reported, rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    return outputWasClosed;
}

bool errorsGoToATerminal() { return ::isatty(2) == 1; }

}  // namespace host
