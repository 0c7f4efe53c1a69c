/*
 * Draws random names below the user's temporary folder until one can be created, and returns that
 * path. A taken name costs one try; another refusal ends the search with an exception.
 */
#include "PrivateFolder.h"

#include <stdexcept>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace host {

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
        // Creation fails on an existing name, so success means this call made the folder. With
        // null security attributes it inherits its access rules from the parent.
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder.string();
        const DWORD error = GetLastError();
        // Only a taken name is worth another draw: a denied or missing parent would refuse the
        // next one too.
        if (error != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot make a private folder in " + parent.string() +
                                     ": error " + std::to_string(error));
        }
    }
    throw std::runtime_error("cannot make a private folder in " + parent.string() +
                             ": every name tried is taken");
}

}  // namespace host
