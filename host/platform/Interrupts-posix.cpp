#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "Interrupts.h"

namespace host {

namespace {

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> noted{0};
std::atomic<int> fromWithin{0};

// The sender tells: a plugin running in this process that signals itself
// or its group (kill(0, SIGTERM)) is no user interrupting the run.
void note(int signal, siginfo_t* info, void*) {
    const bool sentHere = info && info->si_code <= 0 && info->si_pid == ::getpid();
    (sentHere ? fromWithin : noted).store(signal);
}

}  // namespace

void noteInterrupts() {
    struct sigaction action {};
    action.sa_sigaction = note;
    // Once only: a second Ctrl-C ends a run that does not listen.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : interrupts) sigaction(signal, &action, nullptr);
}

int interruptSignal() { return noted.load(); }

int signalFromWithin() { return fromWithin.load(); }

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

}  // namespace host
