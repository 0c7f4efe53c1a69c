#include "Library.h"

#include <windows.h>

#include <filesystem>

#include "Utf8Path.h"

namespace host {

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

}  // namespace host
