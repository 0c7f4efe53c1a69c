#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "Interrupts.h"

namespace host {

namespace {

// Windows has no SIGHUP: closing the console stands for it, as on POSIX.
constexpr int hangUp = 1;

std::atomic<int> noted{0};

BOOL WINAPI note(DWORD event) {
    const int signal = event == CTRL_C_EVENT       ? SIGINT
                       : event == CTRL_BREAK_EVENT ? SIGTERM
                       : event == CTRL_CLOSE_EVENT ? hangUp
                                                   : 0;
    if (signal == 0) return FALSE;
    int none = 0;
    // A second interrupt ends the process as the system would.
    return noted.compare_exchange_strong(none, signal) ? TRUE : FALSE;
}

}  // namespace

void noteInterrupts() { SetConsoleCtrlHandler(note, TRUE); }

int interruptSignal() { return noted.load(); }

// A console event always comes from the console.
int signalFromWithin() { return 0; }

const char* interruptName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

void endAsInterrupted(int signal) { std::_Exit(128 + signal); }

}  // namespace host
