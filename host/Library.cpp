#include "Library.h"

#if defined(_WIN32)
#  include <windows.h>

#  include <filesystem>

#  include "Utf8Path.h"
#else
#  include <dlfcn.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace host {

#if defined(_WIN32)

std::string Library::open(const std::string& path) {
    close();
    // An absolute path: a bare file name is not looked up on the system's
    // search path.
    std::filesystem::path file;
    try {
        file = std::filesystem::absolute(pathFromUtf8(path));
    } catch (const std::filesystem::filesystem_error&) {
        return "not a path this system can hold";
    }
    // A folder, or a device or pipe opened by name, is no library: only a
    // file on a disk is.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return "it is a folder, not a file";
    }
    const HANDLE opened = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(opened);
        CloseHandle(opened);
        if (type != FILE_TYPE_DISK) return "it is a device, not a file";
    }
    handle_ = reinterpret_cast<void*>(LoadLibraryW(file.c_str()));
    if (handle_) return {};
    return "LoadLibrary failed with error " + std::to_string(GetLastError());
}

void* Library::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void Library::close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

std::string programPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string programDirectory() {
    const std::string program = programPath();
    return program.substr(0, program.find_last_of("\\/") + 1);
}

std::string defaultPluginPath() { return programDirectory() + "Korvane.dll"; }

#else

std::string Library::open(const std::string& path) {
    close();
    // A name without a folder would be looked up on the system's library
    // search path: it names a file in the current folder.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Opening a FIFO or a device would wait for a writer or read it for
    // ever: only a file is a library.
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return S_ISDIR(status.st_mode)    ? "it is a folder, not a file"
               : S_ISFIFO(status.st_mode) ? "it is a FIFO, not a file"
               : S_ISSOCK(status.st_mode) ? "it is a socket, not a file"
                                          : "it is a device, not a file";
    }
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return {};
    const char* error = dlerror();
    return error ? error : "dlopen failed";
}

void* Library::symbol(const char* name) const { return dlsym(handle_, name); }

void Library::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

std::string programPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

std::string programDirectory() {
    const std::string program = programPath();
    if (program.empty()) return "./";
    return program.substr(0, program.find_last_of('/') + 1);
}

std::string defaultPluginPath() { return programDirectory() + "libKorvane.so"; }

#endif

}  // namespace host
