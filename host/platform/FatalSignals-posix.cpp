#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "FatalSignals.h"

namespace host {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTRAP, SIGSYS};

std::atomic<void (*)()> lastWish{nullptr};

// After the run: each fatal signal's message, made before any is needed (a
// handler may not allocate), and never destroyed (a plugin's code may crash
// after the program's static objects are gone).
std::string* atExitMessages = nullptr;
std::atomic<bool> atExit{false};

void dying(int signal) {
    if (atExit.load()) {
        for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
            if (fatalSignals[i] != signal) continue;
            const std::string& message = atExitMessages[i];
            (void)!::write(2, message.data(), message.size());
        }
        ::_exit(2);
    }
    if (void (*wish)() = lastWish.exchange(nullptr)) wish();
    // Die of the signal as without the handler (a raised signal would
    // otherwise return to the code that raised it).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install() {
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

}  // namespace

void onFatalSignal(void (*beforeDying)()) {
    lastWish = beforeDying;
    install();
}

void onFatalSignalAtExit(const std::string& prefix) {
    if (!atExitMessages) atExitMessages = new std::string[std::size(fatalSignals)];
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        atExitMessages[i] = prefix + describeSignal(fatalSignals[i]) + "\n";
    }
    atExit = true;
    install();
}

bool isCrashSignal(int signal) {
    for (int fatal : fatalSignals) {
        if (fatal == signal) return true;
    }
    return false;
}

std::string describeSignal(int signal) {
    return "signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

}  // namespace host
