/*
 * Makes one private folder per process, under /dev/shm where that is a directory and under the
 * system's temporary folder otherwise, and deletes it with all its contents at normal exit.
 */
#include "Scratch.h"

#include <stdlib.h>

#include <filesystem>

#include "MatchFrame.h"

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path memory = "/dev/shm";
        std::string pattern =
            ((std::filesystem::is_directory(memory) ? memory
                                                    : std::filesystem::temp_directory_path()) /
             "korvane-bench-XXXXXX")
                .string();
        // mkdtemp replaces the X's inside pattern, so path can be copied from it only afterwards.
        if (!mkdtemp(pattern.data())) match::fail("cannot make a temporary folder");
        path = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

}  // namespace

const std::string& scratch() {
    static ScratchFolder folder;
    return folder.path;
}
