#include <windows.h>

#include <atomic>
#include <csignal>

#include "FatalSignals.h"

namespace host {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT};

std::atomic<void (*)()> lastWish{nullptr};

void fulfil() {
    if (void (*wish)() = lastWish.exchange(nullptr)) wish();
}

void dying(int signal) {
    fulfil();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Access violations and other hardware exceptions do not pass through
// signal() handlers: they end here when nothing else handles them.
LONG WINAPI dyingOfAnException(EXCEPTION_POINTERS*) {
    fulfil();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void onFatalSignal(void (*beforeDying)()) {
    lastWish = beforeDying;
    static const bool installed = [] {
        for (int signal : fatalSignals) std::signal(signal, dying);
        SetUnhandledExceptionFilter(dyingOfAnException);
        return true;
    }();
    (void)installed;
}

}  // namespace host
