/*
 * Starts a program, waits for it up to a time limit and sorts its end into exited, crashed, timed
 * out or error. Windows waits on the process handle with a timeout, while POSIX polls waitpid and
 * sleeps in between. Both kill a child that overruns and wait until it is gone before returning,
 * and both measure the time from just before the start.
 */
#include "ChildProcess.h"

#include <chrono>
#include <cstdio>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>

#  include <cerrno>
#  include <cstring>
#  include <thread>
extern char** environ;
#endif

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Taken from the steady clock, so setting the system's time neither shortens nor stretches a
// limit.
double secondsSince(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

}  // namespace

#if defined(_WIN32)

namespace {

// Quoted so that the C runtime splits the command line back into the same
// arguments.
std::string quoteArgument(const std::string& argument) {
    // Backslashes alone need no quotes: they are literal unless a quote follows them. An empty
    // argument does need them, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. Before a quote they are
        // doubled and one more escapes the quote, so a\"b becomes "a\\\"b"; before any other
        // character they stay as they are.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

}  // namespace

ChildEnd runChild(const std::vector<std::string>& arguments, double timeLimit) {
    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += quoteArgument(argument);
    }
    // A crash must end the child, not wait on an error dialog; the child
    // inherits this mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const Clock::time_point started = Clock::now();
    if (!CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        return {ChildEnd::Kind::Error, 0, "cannot start: error " + std::to_string(GetLastError()),
                0};
    }
    // The thread's handle is not used; the process's is kept for the wait and the exit code.
    CloseHandle(process.hThread);
    ChildEnd end;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeLimit * 1000)) ==
        WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only begins the end, so this waits until the process is really gone.
        WaitForSingleObject(process.hProcess, INFINITE);
        end.kind = ChildEnd::Kind::TimedOut;
    } else {
        DWORD status = 1;
        GetExitCodeProcess(process.hProcess, &status);
        // An unhandled exception ends a process with its code as the status, and error codes start
        // at 0xC0000000: an access violation gives 0xC0000005. Lower values count as ordinary
        // exits.
        if (status >= 0xC0000000u) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
            end.kind = ChildEnd::Kind::Crashed;
            end.description = std::string("crashed with exception ") + code;
        } else {
            end.kind = ChildEnd::Kind::Exited;
            end.status = status;
        }
    }
    end.seconds = secondsSince(started);
    CloseHandle(process.hProcess);
    return end;
}

#else

namespace {

// waitpid, again when a signal interrupts it.
pid_t waitFor(pid_t child, int& status, int options) {
    pid_t done = 0;
    do {
        done = waitpid(child, &status, options);
    } while (done < 0 && errno == EINTR);
    return done;
}

}  // namespace

ChildEnd runChild(const std::vector<std::string>& arguments, double timeLimit) {
    std::vector<char*> argv;
    // The pointers borrow the strings of arguments, which outlive the spawn; posix_spawn needs the
    // null at the end of the list.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point started = Clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return {ChildEnd::Kind::Error, 0, std::string("cannot start: ") + std::strerror(error), 0};

    ChildEnd end;
    int status = 0;
    // Polled: a few milliseconds late at most, and no signal handling to set
    // up in a program that loads plugins.
    pid_t done = 0;
    // With WNOHANG, 0 means still running, a positive value that the child has ended and been
    // collected, and a negative one that waiting failed.
    while ((done = waitFor(child, status, WNOHANG)) == 0) {
        if (secondsSince(started) >= timeLimit) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie. One that
            // ended by itself just before the kill is still reported as timed out.
            waitFor(child, status, 0);
            end.kind = ChildEnd::Kind::TimedOut;
            end.seconds = secondsSince(started);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.seconds = secondsSince(started);
    if (done < 0) {
        // The kind stays Error, its initial value.
        end.description = std::string("cannot wait for it: ") + std::strerror(errno);
    } else if (WIFSIGNALED(status)) {
        end.kind = ChildEnd::Kind::Crashed;
        end.description = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                          strsignal(WTERMSIG(status)) + ")";
    } else {
        end.kind = ChildEnd::Kind::Exited;
        end.status = WEXITSTATUS(status);
    }
    return end;
}

#endif

}  // namespace host
