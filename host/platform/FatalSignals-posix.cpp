#include <signal.h>

#include <atomic>

#include "FatalSignals.h"

namespace host {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTRAP, SIGSYS};

std::atomic<void (*)()> lastWish{nullptr};

void dying(int signal) {
    if (void (*wish)() = lastWish.exchange(nullptr)) wish();
    // Die of the signal as without the handler (a raised signal would
    // otherwise return to the code that raised it).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void onFatalSignal(void (*beforeDying)()) {
    lastWish = beforeDying;
    static const bool installed = [] {
        // An overflowing stack leaves no room for the handler: it runs on its own.
        static char alternateStack[64 * 1024];
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_handler = dying;
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : fatalSignals) sigaction(signal, &action, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace host
