/*
 * Points each closed standard stream at the null device, then sets output and errors to binary, so
 * that \n isn't written as \r\n.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "StandardStreams.h"

namespace host {

bool prepareStandardStreams() {
    bool outputWasClosed = false;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        const bool closed = _get_osfhandle(descriptor) == -1;
        if (closed) {
            std::FILE* stream = descriptor == 0 ? stdin : descriptor == 1 ? stdout : stderr;
            std::freopen("NUL", descriptor == 0 ? "rb" : "wb", stream);
        }
        // Uses the state read before reopening: afterwards descriptor 1 would no longer look
        // closed.
        outputWasClosed = outputWasClosed || (closed && descriptor == 1);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return outputWasClosed;
}

bool errorsGoToATerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace host
