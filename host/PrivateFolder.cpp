/*
 * Creates a new folder with a random name under the temporary directory and returns its path. Both
 * platform versions claim a name by creating the folder, so an existing one is never adopted, and
 * a failure to create one is thrown as std::runtime_error. Removing the folder is left to the
 * caller.
 */
#include "PrivateFolder.h"

#include <stdexcept>

#if defined(_WIN32)
#  include <windows.h>

#  include <cstdio>
#  include <filesystem>
#  include <random>
#else
#  include <cerrno>
#  include <cstdlib>
#  include <cstring>
#  include <vector>
#endif

namespace host {

#if defined(_WIN32)

std::string makePrivateFolder() {
    std::filesystem::path parent;
    try {
        parent = std::filesystem::temp_directory_path();
    } catch (const std::filesystem::filesystem_error& error) {
        throw std::runtime_error("cannot make a private folder in the temporary folder: " +
                                 std::string(error.what()));
    }
    // The user's temporary folder is the user's alone; a random name that
    // nobody holds yet keeps others from planting it in advance.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "korvane-validate-%08x%08x", random(), random());
        const std::filesystem::path folder = parent / name;
        // Creation fails on a name that exists, so this one call both tests the name and claims
        // it.
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder.string();
        const DWORD error = GetLastError();
        // Only a taken name is worth another attempt; another error, such as a missing parent,
        // ends the search at once.
        if (error != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot make a private folder in " + parent.string() +
                                     ": error " + std::to_string(error));
        }
    }
    throw std::runtime_error("cannot make a private folder in " + parent.string() +
                             ": every name tried is taken");
}

#else

std::string makePrivateFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and the flag later tells whether the error message should
    // mention the variable.
    const bool given = fromEnvironment && *fromEnvironment;
    const std::string parent = given ? fromEnvironment : "/tmp";
    std::string pattern = parent + "/korvane-validate-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks an unused random name and makes the folder with mode 0700.
    if (!mkdtemp(name.data())) {
        throw std::runtime_error("cannot make a private folder in " + parent +
                                 (given ? " (TMPDIR)" : "") + ": " + std::strerror(errno));
    }
    return name.data();
}

#endif

}  // namespace host
