#include "Library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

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
    if (!error) return "dlopen failed";
    // dlerror names the file first; the caller's message names it already.
    std::string_view reason = error;
    if (reason.starts_with(file) && reason.substr(file.size()).starts_with(": ")) {
        reason.remove_prefix(file.size() + 2);
    }
    return std::string(reason);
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

}  // namespace host
