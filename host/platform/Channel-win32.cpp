// The child's channel on Windows: the ring in a file mapping both map, an
// event each way for a doorbell, the child started with CreateProcess in a
// job object that ends every process it started when its run ends, and
// given the inheritable handles by their numbers.

#include <windows.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "Channel.h"
#include "Library.h"
#include "Ring.h"
#include "Utf8Path.h"

namespace host {

namespace {

[[noreturn]] void cannotStart(const char* what) {
    throw std::runtime_error(std::string("cannot start a child process: ") + what + ": error " +
                             std::to_string(GetLastError()));
}

HANDLE inheritable(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

// Quoted so that the C runtime splits the command line back into the same
// arguments.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

ChildEnd describe(DWORD status) {
    // Exception codes are the error severity's: a crash, not a status.
    if (status >= 0xC0000000u) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        return {false, 0, std::string("crashed: exception ") + code,
                std::string("crashed at exit: exception ") + code};
    }
    return {true, status, "ended the process with status " + std::to_string(status),
            "ended the process at exit with status " + std::to_string(status)};
}

// A child that crashes ends at once, its exit code the exception's: no
// debugger or error report may keep its parent waiting, and no C++ handler
// may take the crash for an exception (catch (...) takes it here). Only
// the system's errors end it; C++ exceptions, which carry other codes, go
// on to their handlers.
LONG WINAPI endOnACrash(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if ((code & 0xF0000000u) == 0xC0000000u) TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string numberOf(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

HANDLE handleAt(std::string_view& text) {
    std::uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) throw std::runtime_error("no channel to a parent process");
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty() && text[0] == ',') text.remove_prefix(1);
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

struct ChildProcess::Os {
    void* memory = nullptr;
    HANDLE mapping = nullptr;
    HANDLE ready = nullptr;   // the child rings: something to read
    HANDLE space = nullptr;   // the parent rings: room to write
    HANDLE parent = nullptr;  // this process, for the child to watch
    HANDLE process = nullptr;
    // The child and every process it starts: closed, it ends them all.
    HANDLE job = nullptr;

    ~Os() {
        if (memory) UnmapViewOfFile(memory);
        for (HANDLE handle : {mapping, ready, space, parent, process, job}) {
            if (handle) CloseHandle(handle);
        }
    }
};

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
    : os_(std::make_unique<Os>()) {
    Os& os = *os_;
    const std::uint64_t size = ring::sizeFor(options.input.size());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    os.mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE,
                           static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
    if (!os.mapping) cannotStart("shared memory");
    void* memory = MapViewOfFile(os.mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!memory) cannotStart("shared memory");
    os.memory = memory;
    header_ = new (memory) ring::Header{};
    reader_ = ring::Reader(header_);
    header_->inputSize = options.input.size();
    if (!options.input.empty()) {
        std::memcpy(ring::inputBytesOf(header_), options.input.data(), options.input.size());
    }
    os.ready = CreateEventW(&inherited, FALSE, FALSE, nullptr);
    os.space = CreateEventW(&inherited, FALSE, FALSE, nullptr);
    if (!os.ready || !os.space) cannotStart("an event");
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &os.parent,
                         SYNCHRONIZE, TRUE, 0)) {
        cannotStart("a handle");
    }

    const std::string program = programPath();
    const std::string handles = numberOf(os.mapping) + "," + numberOf(os.ready) + "," +
                                numberOf(os.space) + "," + numberOf(os.parent);
    std::wstring commandLine = quoted(pathFromUtf8(program).wstring()) + L" " +
                               pathFromUtf8(childOption).wstring() + L" " +
                               pathFromUtf8(handles).wstring();
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(pathFromUtf8(argument).wstring());
    }

    // Nothing the child starts outlives its run, nor keeps the caller's
    // standard output open after it.
    os.job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!os.job || !SetInformationJobObject(os.job, JobObjectExtendedLimitInformation, &limits,
                                            sizeof limits)) {
        cannotStart("a job object");
    }

    // A crash must end the child, not wait on an error dialog; the child
    // inherits this mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.outputToErrors) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
        startup.hStdOutput = inheritable(GetStdHandle(STD_ERROR_HANDLE));
        startup.hStdError = startup.hStdOutput;
    }
    PROCESS_INFORMATION process{};
    // Started suspended, so that it is in its job before it can start anything.
    if (!CreateProcessW(pathFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        cannotStart(program.c_str());
    }
    os.process = process.hProcess;
    const bool inJob = AssignProcessToJobObject(os.job, process.hProcess);
    if (inJob) ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    if (!inJob) {
        TerminateProcess(process.hProcess, 1);
        cannotStart("a job object");
    }
}

ChildProcess::~ChildProcess() {
    if (!ended_) kill();
    // Whatever the child started and left running.
    TerminateJobObject(os_->job, 1);
}

void ChildProcess::wakeChild() { SetEvent(os_->space); }

bool ChildProcess::wait(std::chrono::milliseconds wait) {
    Os& os = *os_;
    if (ended_) return reader_.unread(ring::records) != 0;
    if (!reader_.maySleep()) return true;
    const HANDLE waited[] = {os.ready, os.process};
    WaitForMultipleObjects(2, waited, FALSE, static_cast<DWORD>(wait.count()));
    header_->taken.readerAsleep.store(0);
    if (WaitForSingleObject(os.process, 0) == WAIT_OBJECT_0) {
        DWORD status = 1;
        GetExitCodeProcess(os.process, &status);
        ended_ = true;
        end_ = describe(status);
    }
    return true;
}

void ChildProcess::kill() {
    if (ended_) return;
    TerminateProcess(os_->process, 1);
    WaitForSingleObject(os_->process, INFINITE);
    ended_ = true;
    end_ = {false, 0, "was ended", "was ended"};
}

struct ParentChannel::Os {
    HANDLE ready = nullptr;
    HANDLE space = nullptr;
    HANDLE parent = nullptr;
};

ParentChannel::ParentChannel(std::string_view handles) : os_(std::make_unique<Os>()) {
    const HANDLE mapping = handleAt(handles);
    os_->ready = handleAt(handles);
    os_->space = handleAt(handles);
    os_->parent = handleAt(handles);
    // Nothing this process starts may hold the channel.
    for (HANDLE handle : {mapping, os_->ready, os_->space, os_->parent}) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    void* memory = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!memory) throw std::runtime_error("no channel to a parent process");
    header_ = static_cast<ring::Header*>(memory);
    input_.assign(ring::inputOf(header_));
    alarmHeader_ = header_;
    AddVectoredExceptionHandler(1, endOnACrash);
    // Interrupts are the parent's to handle: it ends the child.
    SetConsoleCtrlHandler(nullptr, TRUE);
}

ParentChannel::~ParentChannel() = default;

void ParentChannel::waitForSpace() {
    const HANDLE waited[] = {os_->space, os_->parent};
    // A parent that has gone will never make room.
    if (WaitForMultipleObjects(2, waited, FALSE, 50) == WAIT_OBJECT_0 + 1) ExitProcess(2);
}

void ParentChannel::wakeParent() { SetEvent(os_->ready); }

void ParentChannel::endNow(int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) {
    }
}

}  // namespace host
