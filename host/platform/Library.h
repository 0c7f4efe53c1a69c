#pragma once

#include <string>

namespace host {

// A dynamic library opened by path; symbols are looked up by name, as the
// real host finds a plugin's exports.
class Library {
public:
    Library() = default;
    ~Library() { close(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Returns an empty text on success, otherwise why it failed.
    std::string open(const std::string& path);
    void* symbol(const char* name) const;
    void close();

private:
    void* handle_ = nullptr;
};

// The running program's file.
std::string programPath();

// The directory of the running program, ending in a separator.
std::string programDirectory();

// The plugin library built beside the program.
std::string defaultPluginPath();

}  // namespace host
