#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "Interrupts.h"

namespace host {

namespace {

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> noted{0};

void note(int signal) { noted.store(signal); }

}  // namespace

void noteInterrupts() {
    struct sigaction action {};
    action.sa_handler = note;
    // Once only: a second Ctrl-C ends a run that does not listen.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : interrupts) sigaction(signal, &action, nullptr);
}

int interruptSignal() { return noted.load(); }

const char* interruptName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

void endAsInterrupted(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // should the signal not end the process
}

void ignoreInterrupts() {
    for (int signal : interrupts) ::signal(signal, SIG_IGN);
}

}  // namespace host
