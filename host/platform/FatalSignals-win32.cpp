#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>

#include "FatalSignals.h"

namespace host {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT};

std::atomic<void (*)()> lastWish{nullptr};

// After the run: the message's start, made before it is needed (a handler
// may not allocate), and never destroyed (a DLL's detach may crash after the
// program's static objects are gone).
std::string* atExitPrefix = nullptr;
std::atomic<bool> atExit{false};

// Says that the plugin crashed at exit with WHAT ("exception 0x...") and
// ends the process with status 2.
[[noreturn]] void endAtExit(const char* what, unsigned long number, bool hex) {
    char text[32];
    int size = 0;
    for (const char* c = what; *c; ++c) text[size++] = *c;
    char digits[16];
    int count = 0;
    do {
        const unsigned long digit = number % (hex ? 16 : 10);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        number /= hex ? 16 : 10;
    } while (number != 0 || (hex && count < 8));
    while (count > 0) text[size++] = digits[--count];
    text[size++] = '\n';
    DWORD written = 0;
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    WriteFile(errors, atExitPrefix->data(), static_cast<DWORD>(atExitPrefix->size()), &written,
              nullptr);
    WriteFile(errors, text, static_cast<DWORD>(size), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 2);
    for (;;) {
    }
}

void fulfil() {
    if (void (*wish)() = lastWish.exchange(nullptr)) wish();
}

void dying(int signal) {
    if (atExit.load()) endAtExit("signal ", static_cast<unsigned long>(signal), false);
    fulfil();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Access violations and other hardware exceptions do not pass through
// signal() handlers: they end here when nothing else handles them.
LONG WINAPI dyingOfAnException(EXCEPTION_POINTERS* exception) {
    if (atExit.load()) endAtExit("exception 0x", exception->ExceptionRecord->ExceptionCode, true);
    fulfil();
    return EXCEPTION_CONTINUE_SEARCH;
}

// At exit the loader may take a crash in a DLL's detach for its own and
// go on ending the process with status 0: the first sight of a system's
// error decides. C++ exceptions carry other codes and go on to their
// handlers.
LONG WINAPI crashedAtExit(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if ((code & 0xF0000000u) == 0xC0000000u) endAtExit("exception 0x", code, true);
    return EXCEPTION_CONTINUE_SEARCH;
}

void install() {
    static const bool installed = [] {
        for (int signal : fatalSignals) std::signal(signal, dying);
        SetUnhandledExceptionFilter(dyingOfAnException);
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
    if (!atExitPrefix) atExitPrefix = new std::string;
    *atExitPrefix = prefix;
    atExit = true;
    install();
    AddVectoredExceptionHandler(1, crashedAtExit);
}

std::string describeSignal(int signal) { return "signal " + std::to_string(signal); }

}  // namespace host
